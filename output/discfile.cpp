#include "discfile.h"

#include "paintersurface.h"
#include "ruler.h"
#include "strobedisc.h"

#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace output {

namespace {

// Text on an image is drawn at this logical resolution, whatever the disc's resolution:
// the font then grows with the disc by the font factor alone.
constexpr int kTextDpi = 96;
constexpr double kMetresPerInch = 0.0254;
constexpr double kPointsPerInch = 72;
constexpr int kRulerPoints = 5; // the rulers' numbers, on paper as printed

// Points on a file's surface for text `points` high on paper: file text is sized at kTextDpi.
int filePoints(int points, int dpi)
{
    return std::max(1, qRound(double(points) * dpi / kTextDpi));
}

int dotsPerMetre(int dpi)
{
    return qRound(dpi / kMetresPerInch);
}

// Rows of the off-screen frame the disc is drawn in, one band at a time, and the most
// threads that draw bands at once.
constexpr int kBandRows = 256;
constexpr int kMaxThreads = 8;

// Packs `rows` rows of a frame into 1-bit rows of `bytesPerLine` bytes at `out`: bit set,
// index 1, black, where a pixel is darker than middle grey. The frame holds only black,
// white and the greys of text edges, so the green channel alone decides.
void packRows(const QImage &frame, int rows, uchar *out, qsizetype bytesPerLine)
{
    const int width = frame.width();
    const auto dark = [](QRgb pixel) { return uchar(~pixel >> 15 & 1); };
    for (int y = 0; y < rows; ++y, out += bytesPerLine) {
        const auto *in = reinterpret_cast<const QRgb *>(frame.constScanLine(y));
        int x = 0;
        for (; x + 8 <= width; x += 8) {
            uchar bits = 0;
            for (int k = 0; k < 8; ++k)
                bits = uchar(bits << 1 | dark(in[x + k]));
            out[x / 8] = bits;
        }
        if (x < width) {
            uchar bits = 0;
            for (int k = 0; k < 8; ++k)
                bits = uchar(bits << 1 | (x + k < width ? dark(in[x + k]) : 0));
            out[x / 8] = bits;
        }
    }
}

QString failure(const QString &path, const QString &reason)
{
    return QStringLiteral("Could not save the disc to \u201c%1\u201d: %2.")
        .arg(QDir::toNativeSeparators(path), reason);
}

// Draws the disc on a white square of `size` through the one drawing path.
void drawDisc(QPainter &painter, const strobe::DiscDescription &disc,
              const DiscFileOptions &options, double pointScale)
{
    painter.setFont(surface::discFont());
    surface::PainterSurface canvas(painter, pointScale);
    canvas.FillRect(0, 0, options.size, options.size);
    strobe::drawDisc(canvas, options.size, options.dpi, disc, options.extras);
    if (options.extras.guides && disc.selection.hasType()) {
        const int points = filePoints(kRulerPoints, options.dpi);
        for (const strobe::PlacedRuler &ruler :
             strobe::cornerRulers(canvas, options.size, options.dpi, options.dpi, points))
            strobe::drawRuler(canvas, ruler, options.dpi, options.dpi, points);
    }
}

bool writeImage(QIODevice &file, const QByteArray &format, const QImage &image, QString *reason)
{
    QImageWriter writer(&file, format);
    if (writer.write(image))
        return true;
    *reason = writer.errorString();
    return false;
}

// A vector page the physical size of the image; its text matches the image's, which is
// drawn at kTextDpi.
bool writePdf(QIODevice &file, const strobe::DiscDescription &disc, const DiscFileOptions &options,
              QString *reason)
{
    QPdfWriter pdf(&file);
    pdf.setCreator(QStringLiteral("Ringlume"));
    pdf.setTitle(disc.title);
    pdf.setResolution(options.dpi);
    // Qt's PDF pages measure whole points: round the page up and keep the disc at its
    // true size in the top-left corner.
    const double points = std::ceil(double(options.size) / options.dpi * kPointsPerInch);
    pdf.setPageSize(QPageSize(QSizeF(points, points), QPageSize::Point));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&pdf)) {
        *reason = QStringLiteral("the PDF writer could not start");
        return false;
    }
    drawDisc(painter, disc, options, double(kTextDpi) / options.dpi);
    if (!painter.end()) {
        *reason = QStringLiteral("the PDF writer could not finish the page");
        return false;
    }
    return true;
}

bool writeSvg(QIODevice &file, const strobe::DiscDescription &disc, const DiscFileOptions &options,
              QString *reason)
{
    QSvgGenerator svg;
    svg.setOutputDevice(&file);
    svg.setTitle(disc.title);
    svg.setResolution(options.dpi);
    svg.setSize(QSize(options.size, options.size));
    svg.setViewBox(QRect(0, 0, options.size, options.size));
    QPainter painter;
    if (!painter.begin(&svg)) {
        *reason = QStringLiteral("the SVG writer could not start");
        return false;
    }
    drawDisc(painter, disc, options, double(kTextDpi) / options.dpi);
    painter.end();
    return true;
}

} // namespace

std::optional<FileKind> fileKindFor(const QString &path)
{
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    if (suffix == "bmp")
        return FileKind{FileFormat::Bmp, "bmp"};
    if (suffix == "png")
        return FileKind{FileFormat::Png, "png"};
    if (suffix == "pdf")
        return FileKind{FileFormat::Pdf, {}};
    if (suffix == "svg")
        return FileKind{FileFormat::Svg, {}};
    if (!suffix.isEmpty() && QImageWriter::supportedImageFormats().contains(suffix))
        return FileKind{FileFormat::Image, suffix};
    return std::nullopt;
}

QString writableExtensions()
{
    QStringList extensions{".bmp", ".png", ".pdf", ".svg"};
    for (const QByteArray &format : QImageWriter::supportedImageFormats()) {
        const QString extension = QLatin1Char('.') + QString::fromLatin1(format);
        if (!extensions.contains(extension))
            extensions.append(extension);
    }
    return extensions.join(QStringLiteral(", "));
}

QImage discImage(const strobe::DiscDescription &disc, const DiscFileOptions &options)
{
    QImage image(options.size, options.size, QImage::Format_Mono);
    if (image.isNull())
        return {};
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    uchar *const bits = image.bits(); // taken once: the workers write disjoint rows
    const qsizetype bytesPerLine = image.bytesPerLine();

    // The disc is drawn a band of rows at a time, each band on a small frame that stays in
    // the cache, on as many threads as the machine has cores.
    const int bandRows = std::min(kBandRows, options.size);
    const int bands = (options.size + bandRows - 1) / bandRows;
    std::atomic<int> nextBand = 0;
    std::atomic<bool> outOfMemory = false;
    const auto drawBands = [&] {
        QImage frame(options.size, bandRows, QImage::Format_RGB32);
        if (frame.isNull()) {
            outOfMemory = true;
            return;
        }
        frame.setDotsPerMeterX(dotsPerMetre(kTextDpi));
        frame.setDotsPerMeterY(dotsPerMetre(kTextDpi));
        for (int band; (band = nextBand++) < bands && !outOfMemory;) {
            const int top = band * bandRows;
            {
                QPainter painter(&frame);
                painter.translate(0, -top);
                drawDisc(painter, disc, options, 1.0);
            }
            packRows(frame, std::min(bandRows, options.size - top), bits + top * bytesPerLine,
                     bytesPerLine);
        }
    };
    {
        const int helpers =
            std::clamp(QThread::idealThreadCount(), 1, std::min(bands, kMaxThreads)) - 1;
        std::vector<std::jthread> threads;
        for (int i = 0; i < helpers; ++i)
            threads.emplace_back(drawBands);
        drawBands();
    }
    if (outOfMemory)
        return {};

    // Recorded only now, so that the text was sized at kTextDpi.
    image.setDotsPerMeterX(dotsPerMetre(options.dpi));
    image.setDotsPerMeterY(dotsPerMetre(options.dpi));
    return image;
}

bool writeDisc(QIODevice &device, const FileKind &kind, const strobe::DiscDescription &disc,
               QString *reason, const DiscFileOptions &options)
{
    switch (kind.format) {
    case FileFormat::Pdf:
        return writePdf(device, disc, options, reason);
    case FileFormat::Svg:
        return writeSvg(device, disc, options, reason);
    default:
        break;
    }
    const QImage image = discImage(disc, options);
    if (image.isNull()) {
        *reason = QStringLiteral("there is not enough memory for the image");
        return false;
    }
    return writeImage(device, kind.imageFormat, image, reason);
}

bool writeDiscFile(const QString &path, const strobe::DiscDescription &disc, QString *error,
                   const DiscFileOptions &options)
{
    const std::optional<FileKind> kind = fileKindFor(path);
    if (!kind) {
        *error = failure(path, QStringLiteral("Ringlume cannot write files of this type; "
                                              "it writes %1")
                                   .arg(writableExtensions()));
        return false;
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = failure(path, file.errorString());
        return false;
    }
    QString reason;
    const bool written = writeDisc(file, *kind, disc, &reason, options);
    // A failed write leaves the temporary file to QSaveFile, which removes it.
    if (!written) {
        if (file.error() != QFileDevice::NoError) {
            file.flush(); // a failed buffered write learns the system's reason only here
            reason = file.errorString();
        }
        *error = failure(path, reason);
        return false;
    }
    if (!file.commit()) {
        *error = failure(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace output
