#include "bmpwriter.h"

#include <QIODevice>
#include <QImage>
#include <QtEndian>
#include <array>

namespace output {

namespace {

constexpr int kFileHeader = 14;
constexpr int kInfoHeader = 40;
constexpr int kColours = 2;
constexpr int kHeader = kFileHeader + kInfoHeader + 4 * kColours; // 62

template<typename T> void put(uchar *at, T value)
{
    qToLittleEndian(value, at);
}

} // namespace

bool writeMonoBmp(QIODevice &device, const QImage &image, QString *reason)
{
    Q_ASSERT(image.format() == QImage::Format_Mono);
    const int width = image.width();
    const int height = image.height();
    // Bitmap rows are padded to 32 bits, as a 1-bit QImage's rows already are.
    const qsizetype rowBytes = (qsizetype(width) + 31) / 32 * 4;
    const qint64 pixelBytes = qint64(rowBytes) * height;

    std::array<uchar, kHeader> header{};
    uchar *const h = header.data();
    h[0] = 'B';
    h[1] = 'M';
    put<quint32>(h + 2, quint32(kHeader + pixelBytes));
    put<quint32>(h + 10, kHeader);
    put<quint32>(h + 14, kInfoHeader);
    put<qint32>(h + 18, width);
    put<qint32>(h + 22, height); // positive: bottom row first
    put<quint16>(h + 26, 1);     // planes
    put<quint16>(h + 28, 1);     // bits per pixel
    put<quint32>(h + 30, 0);     // no compression
    put<quint32>(h + 34, quint32(pixelBytes));
    put<qint32>(h + 38, image.dotsPerMeterX());
    put<qint32>(h + 42, image.dotsPerMeterY());
    put<quint32>(h + 46, kColours);
    put<quint32>(h + 50, kColours);
    for (int i = 0; i < kColours; ++i) {
        const QRgb colour = image.color(i);
        uchar *entry = h + kFileHeader + kInfoHeader + 4 * i; // blue, green, red, 0
        entry[0] = uchar(qBlue(colour));
        entry[1] = uchar(qGreen(colour));
        entry[2] = uchar(qRed(colour));
    }
    const auto failed = [&] {
        *reason = device.errorString();
        return false;
    };
    if (device.write(reinterpret_cast<const char *>(h), kHeader) != kHeader)
        return failed();
    for (int y = height - 1; y >= 0; --y)
        if (device.write(reinterpret_cast<const char *>(image.constScanLine(y)), rowBytes) !=
            rowBytes)
            return failed();
    return true;
}

} // namespace output
