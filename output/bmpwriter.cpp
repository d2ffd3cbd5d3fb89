#include "bmpwriter.h"

#include "check.h"

#include <QImage>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstring>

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

// Bitmap rows are padded to 32 bits, as a 1-bit QImage's rows already are.
qsizetype rowBytesFor(int width)
{
    return (qsizetype(width) + 31) / 32 * 4;
}

// The 62 bytes before the rows: file header, information header, white then black.
std::array<uchar, kHeader> header(int width, int height, int dotsPerMetreX, int dotsPerMetreY)
{
    const qint64 pixelBytes = qint64(rowBytesFor(width)) * height;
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
    put<qint32>(h + 38, dotsPerMetreX);
    put<qint32>(h + 42, dotsPerMetreY);
    put<quint32>(h + 46, kColours);
    put<quint32>(h + 50, kColours);
    uchar *white = h + kFileHeader + kInfoHeader; // blue, green, red, 0; black stays 0
    white[0] = white[1] = white[2] = 0xFF;
    return header;
}

} // namespace

QByteArray monoRasterFile(int side, const MonoLayout &layout,
                          const std::function<void(QImage &image)> &draw)
{
    const qsizetype rowBytes = rowBytesFor(side);
    const qsizetype fileRowBytes = layout.packedRows ? (qsizetype(side) + 7) / 8 : rowBytes;
    const qsizetype headerBytes = layout.header.size();
    const qsizetype total = headerBytes + fileRowBytes * side;
    // The rows are drawn padded to 32 bits, as QImage wants them, then packed in place; a
    // few bytes more, so that they can start on a 32-bit boundary.
    QByteArray file(headerBytes + rowBytes * side + 3, Qt::Uninitialized);
    const auto misaligned = quintptr(file.constData() + headerBytes) & 3;
    const qsizetype offset = misaligned ? qsizetype(4 - misaligned) : 0;
    uchar *const start = reinterpret_cast<uchar *>(file.data()) + offset;
    uchar *const rows = start + headerBytes;
    std::memset(rows, 0, std::size_t(rowBytes * side));
    {
        QImage image(rows, side, side, rowBytes, QImage::Format_Mono);
        image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        image.setDotsPerMeterX(layout.drawDotsPerMetre);
        image.setDotsPerMeterY(layout.drawDotsPerMetre);
        draw(image);
        // The rows are copied back whole: they must still be the file's own shape.
        RINGLUME_CHECK(image.format() == QImage::Format_Mono && image.width() == side &&
                       image.height() == side);
        if (image.constBits() != rows) // the image let go of the file's memory
            for (int y = 0; y < side; ++y)
                std::memcpy(rows + y * rowBytes, image.constScanLine(y), std::size_t(rowBytes));
    }
    if (layout.bottomUp)
        for (qsizetype top = 0, bottom = side - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(rows + top * rowBytes, rows + (top + 1) * rowBytes,
                             rows + bottom * rowBytes);
    if (fileRowBytes != rowBytes) // each row moves down to its packed place, never past it
        for (qsizetype y = 1; y < side; ++y)
            std::memmove(rows + y * fileRowBytes, rows + y * rowBytes, std::size_t(fileRowBytes));
    std::memcpy(start, layout.header.constData(), std::size_t(headerBytes));
    file.remove(0, offset);
    file.truncate(total);
    return file;
}

QByteArray monoBmpFile(int side, int drawDotsPerMetre, int fileDotsPerMetre,
                       const std::function<void(QImage &image)> &draw)
{
    const auto h = header(side, side, fileDotsPerMetre, fileDotsPerMetre);
    const MonoLayout layout{QByteArray(reinterpret_cast<const char *>(h.data()), kHeader),
                            drawDotsPerMetre, false, true};
    return monoRasterFile(side, layout, draw);
}

} // namespace output
