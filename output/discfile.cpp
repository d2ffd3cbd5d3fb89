#include "discfile.h"

#include "atomicwrite.h"
#include "measuredtext.h"
#include "paintersurface.h"
#include "ruler.h"
#include "strobedisc.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <sys/resource.h>
#include <system_error>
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

// The disc and, with guides, the scale rulers in the square's top corners.
void drawWithGuides(strobe::DrawSurface &surface, const strobe::DiscDescription &disc,
                    const DiscFileOptions &options)
{
    strobe::drawDisc(surface, options.size, options.dpi, disc, options.extras);
    if (!options.extras.guides || !disc.selection.hasType())
        return;
    const int points = filePoints(kRulerPoints, options.dpi);
    for (const strobe::PlacedRuler &ruler :
         strobe::cornerRulers(surface, options.size, options.dpi, options.dpi, points))
        strobe::drawRuler(surface, ruler, options.dpi, options.dpi, points);
}

// Draws the disc on a white square of `size` through the one drawing path; with a record,
// its text is measured into it or, replaying, from it.
void drawDisc(QPainter &painter, const strobe::DiscDescription &disc,
              const DiscFileOptions &options, double pointScale,
              MeasuredText::Record *record = nullptr, bool replay = false)
{
    painter.setFont(surface::discFont());
    surface::PainterSurface canvas(painter, pointScale);
    canvas.FillRect(0, 0, options.size, options.size);
    if (!record) {
        drawWithGuides(canvas, disc, options);
        return;
    }
    MeasuredText measured(canvas, *record, replay);
    drawWithGuides(measured, disc, options);
}

// Measures the disc's text once, where nothing shows.
MeasuredText::Record measureText(const strobe::DiscDescription &disc,
                                 const DiscFileOptions &options)
{
    QImage probe(1, 1, QImage::Format_RGB32);
    probe.setDotsPerMeterX(dotsPerMetre(kTextDpi));
    probe.setDotsPerMeterY(dotsPerMetre(kTextDpi));
    QPainter painter(&probe);
    MeasuredText::Record record;
    drawDisc(painter, disc, options, 1.0, &record);
    return record;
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
    if (!painter.end()) {
        *reason = QStringLiteral("the SVG writer could not finish the drawing");
        return false;
    }
    return true;
}

} // namespace

namespace {

// Every format offered, each one proven to hold the disc at every size the exporter takes,
// read back by a decoder of its own. Qt writes more, but not faithfully: WBMP's header
// breaks at widths that are multiples of 128, ICO, CUR and ICNS shrink the disc, WebP
// stops at 16383 pixels and takes minutes and gigabytes below that, XPM and the grey and
// colour netpbm files grow to hundreds of megabytes.
struct FormatEntry
{
    const char *extension;
    FileFormat format;
    const char *imageFormat; // Qt's image writer, for the raster kinds
};

constexpr FormatEntry kFormats[] = {
    {"bmp", FileFormat::Bmp, "bmp"},   {"png", FileFormat::Png, "png"},
    {"pdf", FileFormat::Pdf, ""},      {"svg", FileFormat::Svg, ""},
    {"tif", FileFormat::Image, "tif"}, {"tiff", FileFormat::Image, "tiff"},
    {"jpg", FileFormat::Image, "jpg"}, {"jpeg", FileFormat::Image, "jpeg"},
    {"pbm", FileFormat::Image, "pbm"},
};

// An entry is offered only where this machine's Qt has its writer (TIFF comes from the
// image format plug-ins).
bool available(const FormatEntry &entry)
{
    return entry.format == FileFormat::Pdf || entry.format == FileFormat::Svg ||
           QImageWriter::supportedImageFormats().contains(entry.imageFormat);
}

} // namespace

std::optional<FileKind> fileKindFor(const QString &path)
{
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    for (const FormatEntry &entry : kFormats)
        if (suffix == entry.extension && available(entry))
            return FileKind{entry.format, entry.imageFormat};
    return std::nullopt;
}

QString writableExtensions()
{
    QStringList extensions;
    for (const FormatEntry &entry : kFormats)
        if (available(entry))
            extensions.append(QLatin1Char('.') + QLatin1String(entry.extension));
    return extensions.join(QStringLiteral(", "));
}

QImage discImage(const strobe::DiscDescription &disc, const DiscFileOptions &options)
{
    // The text is measured here, before anything large is allocated and before any helper
    // starts; helpers then draw only the bands without text, and load no fonts.
    const MeasuredText::Record text = measureText(disc, options);
    QImage image(options.size, options.size, QImage::Format_Mono);
    if (image.isNull())
        return {};
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    uchar *const bits = image.bits(); // taken once: the threads write disjoint rows
    const qsizetype bytesPerLine = image.bytesPerLine();

    // The disc is drawn a band of rows at a time, each band on a small frame that stays in
    // the cache, on as many threads as the machine has cores.
    const int bandRows = std::min(kBandRows, options.size);
    const int bands = (options.size + bandRows - 1) / bandRows;
    std::vector<bool> hasText(bands, false);
    for (const QRect &cell : text.cells) {
        // With a margin for glyphs that reach past their cell.
        const int margin = cell.height() / 2 + 1;
        for (int band = std::max(0, (cell.top() - margin) / bandRows);
             band <= std::min(bands - 1, (cell.bottom() + margin) / bandRows); ++band)
            hasText[band] = true;
    }

    std::atomic<int> nextBand = 0;
    // Draws bands from the shared count; the thread that measured the text also draws the
    // bands that hold it.
    // Draws the bands with text (for the thread that measured it), then bands from the
    // shared count. A helper without memory for its frame takes no band; one that runs out
    // while drawing spoils the image, which is then given up.
    std::atomic<bool> spoilt = false;
    const auto drawBands = [&](bool helper) {
        QImage frame(options.size, bandRows, QImage::Format_RGB32);
        if (frame.isNull())
            return false;
        frame.setDotsPerMeterX(dotsPerMetre(kTextDpi));
        frame.setDotsPerMeterY(dotsPerMetre(kTextDpi));
        MeasuredText::Record replayed = text;
        const auto drawBand = [&](int band) {
            const int top = band * bandRows;
            {
                QPainter painter(&frame);
                painter.translate(0, -top);
                const bool replay = !hasText[band];
                drawDisc(painter, disc, options, 1.0, replay ? &replayed : nullptr, replay);
            }
            packRows(frame, std::min(bandRows, options.size - top), bits + top * bytesPerLine,
                     bytesPerLine);
        };
        for (int band = 0; !helper && band < bands; ++band)
            if (hasText[band])
                drawBand(band);
        for (int band; (band = nextBand++) < bands;) {
            if (hasText[band])
                continue;
            try {
                drawBand(band);
            } catch (const std::bad_alloc &) {
                if (!helper)
                    throw; // to the caller, once the helpers have ended
                spoilt = true;
                return false;
            }
        }
        return true;
    };
    bool drawn = false;
    {
        // A helper that cannot start leaves its bands to the others, down to this thread.
        // Under a limit on address space, where each helper's stack and malloc arena take
        // 72 MiB of it, this thread draws alone: Qt's rasterizer does not survive a failed
        // allocation.
        rlimit space{};
        const bool limited = ::getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY;
        const int helpers =
            limited ? 0
                    : std::clamp(QThread::idealThreadCount(), 1, std::min(bands, kMaxThreads)) - 1;
        std::vector<std::jthread> threads;
        threads.reserve(helpers);
        for (int i = 0; i < helpers; ++i) {
            try {
                threads.emplace_back([&drawBands] { drawBands(true); });
            } catch (const std::system_error &) {
                break;
            }
        }
        drawn = drawBands(false);
    }
    if (!drawn || spoilt)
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
    if (const std::optional<QString> problem = unwritableTarget(path)) {
        *error = failure(path, *problem);
        return false;
    }

    // The whole file is made in memory first: an encoder then never meets a full disk
    // halfway, and the disk gets the bytes in one checked write.
    std::optional<WriteFailure> failed;
    try {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QString reason;
        if (!writeDisc(buffer, *kind, disc, &reason, options)) {
            *error = failure(path, reason);
            return false;
        }
        buffer.close();
        failed = writeFileAtomically(path, buffer.data());
    } catch (const std::bad_alloc &) {
        *error = failure(path, QStringLiteral("there is not enough memory for the image"));
        return false;
    }
    if (failed) {
        *error =
            failure(path, failed->damagedInPlace
                              ? failed->reason + QStringLiteral("; the file was being rewritten in "
                                                                "place and may now be incomplete")
                              : failed->reason);
        return false;
    }
    return true;
}

} // namespace output
