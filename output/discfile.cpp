#include "discfile.h"

#include "atomicwrite.h"
#include "bmpwriter.h"
#include "discdrawing.h"
#include "discgeometry.h"
#include "discrefusal.h"
#include "filelayout.h"
#include "headroom.h"
#include "monoheaders.h"
#include "paintersurface.h"
#include "rastersurface.h"
#include "ruler.h"
#include "tiles.h"
#include "vectorgrid.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>
#include <new>

namespace output {

namespace {

// Text on an image is drawn at this logical resolution, whatever the disc's resolution:
// the font then grows with the disc by the font factor alone.
using strobe::kTextDpi;
constexpr double kPointsPerInch = 72;
constexpr int kRulerPoints = 5; // the rulers' numbers, on paper as printed

// Points on a file's surface for text `points` high on paper: file text is sized at kTextDpi.
int filePoints(int points, int dpi)
{
    return std::max(1, qRound(double(points) * dpi / kTextDpi));
}

QString failure(const QString &path, const QString &reason)
{
    return QStringLiteral("Could not save the disc to \u201c%1\u201d: %2.")
        .arg(QDir::toNativeSeparators(path), reason);
}

// The disc and, with guides, the scale rulers in the square's top corners: what every
// file holds, on a square of `size` pixels at `dpi`, the rulers numbered in `rulerPoints`.
void drawWithGuides(strobe::DrawSurface &surface, const strobe::DiscDescription &disc, int size,
                    int dpi, const strobe::DiscExtras &extras, int rulerPoints)
{
    strobe::DrawDisc(surface, size, dpi, disc, extras);
    if (!extras.guides || !disc.selection.hasType())
        return;
    QList<strobe::PlacedRuler> rulers = strobe::cornerRulers(surface, size, dpi, dpi, rulerPoints);
    // One down the side too, in a bottom corner: a print is checked in both directions.
    if (const auto side = strobe::cornerSideRuler(surface, size, dpi, dpi, rulerPoints))
        rulers.append(*side);
    for (const strobe::PlacedRuler &ruler : rulers)
        strobe::drawRuler(surface, ruler, dpi, dpi, rulerPoints);
}

// Draws the disc on a white square through the one drawing path, on the vector grid.
void drawVectorDisc(QPainter &painter, const strobe::DiscDescription &disc,
                    const DiscFileOptions &options, const VectorGrid &grid)
{
    painter.setFont(surface::discFont());
    surface::PainterSurface canvas(painter, grid.pointScale, grid.lineWidth, grid.chordError);
    canvas.FillRect(0, 0, grid.size, grid.size);
    drawWithGuides(canvas, disc, grid.size, grid.dpi, options.extras,
                   grid.points(filePoints(kRulerPoints, options.dpi)));
}

// An image plug-in can fail to load, as when memory is short: that is a failure to write,
// not a format this program does not offer.
strobe::Outcome writerLoaded(const QByteArray &format)
{
    if (QImageWriter::supportedImageFormats().contains(format))
        return std::nullopt;
    return strobe::Refusal{
        {},
        QStringLiteral("Qt's %1 image plug-in could not be loaded (it is not installed, "
                       "or there is not enough memory to load it)")
            .arg(QString::fromLatin1(format.toUpper()))};
}

// Qt's PNG and JPEG writers take their encoders' working memory as they go and report running
// out of it as an "Unknown error", so that memory is proven free before they start: about
// 1 MiB for a 16384-pixel PNG.
constexpr std::size_t kEncoderHeadroom = std::size_t(2) << 20;

} // namespace

strobe::Outcome writeImage(QIODevice &file, const QByteArray &format, const QImage &image)
{
    if (strobe::Outcome refusal = writerLoaded(format))
        return refusal;
    if (!addressSpaceFree(kEncoderHeadroom))
        return strobe::Refusal{{}, QStringLiteral("there is not enough memory for the image")};
    QImageWriter writer(&file, format);
    if (writer.write(image))
        return std::nullopt;
    return strobe::Refusal{{}, writer.errorString()};
}

namespace {

// Qt's PDF engine does not survive memory running out as it finishes a file (it crashes in
// its font subsetting, or throws again from the painter's destructor), so the address space
// it may take is proven free before it starts: about 40 MiB at 16384 pixels.
constexpr std::size_t kPdfHeadroom = std::size_t(48) << 20;

// A vector page the disc's physical size; its text matches the image's, which is drawn at
// kTextDpi.
strobe::Outcome writePdf(QIODevice &file, const strobe::DiscDescription &disc,
                         const DiscFileOptions &options)
{
    if (!addressSpaceFree(kPdfHeadroom)) {
        return strobe::Refusal{{}, QStringLiteral("there is not enough memory for the PDF writer")};
    }
    const VectorGrid grid = vectorGrid(options);
    QPdfWriter pdf(&file);
    pdf.setCreator(QStringLiteral("Ringlume"));
    pdf.setTitle(disc.title);
    pdf.setResolution(grid.dpi);
    // Qt's PDF pages measure whole points: round the page up and keep the disc at its
    // true size in the top-left corner.
    const double points = std::ceil(double(grid.size) / grid.dpi * kPointsPerInch);
    pdf.setPageSize(QPageSize(QSizeF(points, points), QPageSize::Point));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&pdf)) {
        return strobe::Refusal{{}, QStringLiteral("the PDF writer could not start")};
    }
    drawVectorDisc(painter, disc, options, grid);
    if (!painter.end()) {
        return strobe::Refusal{{}, QStringLiteral("the PDF writer could not finish the page")};
    }
    return std::nullopt;
}

// Qt's generator gives the drawing's size as its grid's pixels at its resolution, to six
// digits: a disc asked for by its diameter says that diameter instead, so that the whole
// drawing is scaled to it exactly.
void sizeSvgTo(QByteArray &svg, double millimetres)
{
    const QByteArray head = QByteArrayLiteral("<svg width=\"");
    const qsizetype at = svg.indexOf(head);
    const qsizetype end = at < 0 ? -1 : svg.indexOf('\n', at);
    if (end < 0)
        return;
    const QByteArray mm = QByteArray::number(millimetres, 'g', 12) + "mm\"";
    svg.replace(at, end - at, head + mm + " height=\"" + mm);
}

strobe::Outcome writeSvg(QIODevice &file, const strobe::DiscDescription &disc,
                         const DiscFileOptions &options)
{
    const VectorGrid grid = vectorGrid(options);
    QBuffer drawing;
    drawing.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&drawing);
    svg.setTitle(disc.title);
    svg.setResolution(grid.dpi);
    svg.setSize(QSize(grid.size, grid.size));
    svg.setViewBox(QRect(0, 0, grid.size, grid.size));
    QPainter painter;
    if (!painter.begin(&svg)) {
        return strobe::Refusal{{}, QStringLiteral("the SVG writer could not start")};
    }
    drawVectorDisc(painter, disc, options, grid);
    if (!painter.end()) {
        return strobe::Refusal{{}, QStringLiteral("the SVG writer could not finish the drawing")};
    }
    QByteArray bytes = drawing.data();
    if (options.diameterMm > 0)
        sizeSvgTo(bytes, options.diameterMm);
    if (file.write(bytes) == bytes.size())
        return std::nullopt;
    return strobe::Refusal{{}, file.errorString()};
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
    {"tif", FileFormat::Tiff, ""},     {"tiff", FileFormat::Tiff, ""},
    {"jpg", FileFormat::Image, "jpg"}, {"jpeg", FileFormat::Image, "jpeg"},
    {"pbm", FileFormat::Pbm, ""},
};

} // namespace

std::optional<FileKind> fileKindFor(const QString &path)
{
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    for (const FormatEntry &entry : kFormats)
        if (suffix == entry.extension)
            return FileKind{entry.format, entry.imageFormat};
    return std::nullopt;
}

namespace {

bool isVector(const FileKind &kind)
{
    return kind.format == FileFormat::Pdf || kind.format == FileFormat::Svg;
}

} // namespace

bool isVectorFile(const QString &path)
{
    const std::optional<FileKind> kind = fileKindFor(path);
    return kind && isVector(*kind);
}

QString writableExtensions()
{
    QStringList extensions;
    // Every entry is always offered: the 1-bit files have writers of their own, and PNG and
    // JPEG come with Qt's own libraries. A plug-in that cannot be loaded all the same is a
    // failure to write (writerLoaded), never a refusal of the name.
    for (const FormatEntry &entry : kFormats)
        extensions.append(QLatin1Char('.') + QLatin1String(entry.extension));
    return extensions.join(QStringLiteral(", "));
}

namespace {

// Draws the disc on a white 1-bit image at kTextDpi, which sizes its text.
void drawOnImage(QImage &image, const strobe::DiscDescription &disc, const DiscFileOptions &options)
{
    surface::RasterSurface canvas(image, surface::discFont());
    drawWithGuides(canvas, disc, options.size, options.dpi, options.extras,
                   filePoints(kRulerPoints, options.dpi));
}

// A 1-bit file drawn straight into its own memory, with no image beside it. Throws
// std::bad_alloc when the memory cannot be had.
QByteArray monoFile(FileFormat format, const strobe::DiscDescription &disc,
                    const DiscFileOptions &options)
{
    const auto draw = [&](QImage &image) { drawOnImage(image, disc, options); };
    switch (format) {
    case FileFormat::Tiff:
        return monoRasterFile(
            options.size,
            {tiffHeader(options.size, options.dpi), strobe::dotsPerMetre(kTextDpi), true, false},
            draw);
    case FileFormat::Pbm:
        return monoRasterFile(
            options.size, {pbmHeader(options.size), strobe::dotsPerMetre(kTextDpi), true, false},
            draw);
    default:
        return monoBmpFile(options.size, strobe::dotsPerMetre(kTextDpi),
                           strobe::dotsPerMetre(options.dpi), draw);
    }
}

} // namespace

QImage discImage(const strobe::DiscDescription &disc, const DiscFileOptions &options)
{
    QImage image(options.size, options.size, QImage::Format_Mono);
    if (image.isNull())
        return {};
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    image.fill(0);
    image.setDotsPerMeterX(strobe::dotsPerMetre(kTextDpi));
    image.setDotsPerMeterY(strobe::dotsPerMetre(kTextDpi));
    drawOnImage(image, disc, options);
    // Recorded only now, so that the text was sized at kTextDpi.
    image.setDotsPerMeterX(strobe::dotsPerMetre(options.dpi));
    image.setDotsPerMeterY(strobe::dotsPerMetre(options.dpi));
    return image;
}

namespace {

// The disc in the given kind onto an open device, once it is known to be one that can be
// written.
strobe::Outcome encodeDisc(QIODevice &device, const FileKind &kind,
                           const strobe::DiscDescription &disc, const DiscFileOptions &options)
{
    switch (kind.format) {
    case FileFormat::Pdf:
        return writePdf(device, disc, options);
    case FileFormat::Svg:
        return writeSvg(device, disc, options);
    case FileFormat::Bmp:
    case FileFormat::Tiff:
    case FileFormat::Pbm: {
        const QByteArray bytes = monoFile(kind.format, disc, options);
        if (device.write(bytes) == bytes.size())
            return std::nullopt;
        return strobe::Refusal{{}, device.errorString()};
    }
    default:
        break;
    }
    const QImage image = discImage(disc, options);
    if (image.isNull()) {
        return strobe::Refusal{{}, QStringLiteral("there is not enough memory for the image")};
    }
    return writeImage(device, kind.imageFormat, image);
}

} // namespace

namespace {

// The options as a file of this kind is drawn with them.
DiscFileOptions drawnAs(const FileKind &kind, DiscFileOptions options)
{
    options.vector = isVector(kind);
    return options;
}

} // namespace

strobe::Outcome writeDisc(QIODevice &device, const FileKind &kind,
                          const strobe::DiscDescription &disc, const DiscFileOptions &asked)
{
    const DiscFileOptions options = drawnAs(kind, asked);
    if (strobe::Outcome refusal = drawingRefusal(disc, options))
        return refusal;
    return encodeDisc(device, kind, disc, options);
}

strobe::Outcome writeDiscFile(const QString &path, const strobe::DiscDescription &disc,
                              const DiscFileOptions &asked)
{
    const std::optional<FileKind> kind = fileKindFor(path);
    if (!kind) {
        return strobe::Refusal{
            path, failure(path, QStringLiteral("Ringlume cannot write files of this type; "
                                               "it writes %1")
                                    .arg(writableExtensions()))};
    }
    if (const std::optional<QString> problem = unwritableTarget(path)) {
        return strobe::Refusal{path, failure(path, *problem)};
    }
    const DiscFileOptions options = drawnAs(*kind, asked);
    // Every format, the 1-bit ones drawn straight into their file too, refuses alike.
    if (const strobe::Outcome refusal = drawingRefusal(disc, options)) {
        return strobe::Refusal{path, failure(path, refusal->words)};
    }

    // The whole file is made in memory first: an encoder then never meets a full disk
    // halfway, and the disk gets the bytes in one checked write.
    strobe::Outcome failed;
    try {
        if (kind->format == FileFormat::Bmp || kind->format == FileFormat::Tiff ||
            kind->format == FileFormat::Pbm) {
            failed = writeFileAtomically(path, monoFile(kind->format, disc, options));
        } else {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            if (const strobe::Outcome refusal = encodeDisc(buffer, *kind, disc, options)) {
                return strobe::Refusal{path, failure(path, refusal->words)};
            }
            buffer.close();
            failed = writeFileAtomically(path, buffer.data());
        }
    } catch (const std::bad_alloc &) {
        return strobe::Refusal{
            path, failure(path, QStringLiteral("there is not enough memory for the image"))};
    }
    if (failed) {
        return strobe::Refusal{path, failure(path, describe(*failed))};
    }
    return std::nullopt;
}

strobe::Outcome writeTiledDiscFile(const QString &path, const strobe::DiscDescription &disc,
                                   const QPageSize &paper, const DiscFileOptions &asked)
{
    DiscFileOptions options = asked;
    options.vector = true;
    if (const std::optional<QString> problem = unwritableTarget(path)) {
        return strobe::Refusal{path, failure(path, *problem)};
    }
    if (const strobe::Outcome refusal = drawingRefusal(disc, options)) {
        return strobe::Refusal{path, failure(path, refusal->words)};
    }
    const QPageLayout layout(
        paper, QPageLayout::Portrait,
        QMarginsF(kTileSheetMarginMm, kTileSheetMarginMm, kTileSheetMarginMm, kTileSheetMarginMm),
        QPageLayout::Millimeter);
    // Drawn on the vector grid, as a single-page PDF is, with outlines of the file's own width.
    const VectorGrid grid = vectorGrid(options);
    const strobe::Result<TilePlan> plan = planTiles(layout, grid.dpi, grid.size);
    if (!plan) {
        return strobe::Refusal{
            path,
            failure(path, QStringLiteral("%1 (%2 sheets)").arg(plan.error().words, paper.name()))};
    }
    if (!addressSpaceFree(kPdfHeadroom)) {
        return strobe::Refusal{
            path, failure(path, QStringLiteral("there is not enough memory for the PDF writer"))};
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setCreator(QStringLiteral("Ringlume"));
        pdf.setTitle(disc.title);
        pdf.setResolution(grid.dpi);
        pdf.setPageLayout(layout);
        QPainter painter;
        if (!painter.begin(&pdf)) {
            return strobe::Refusal{path,
                                   failure(path, QStringLiteral("the PDF writer could not start"))};
        }
        drawTiles(painter, pdf, *plan, disc, options.extras, grid.lineWidth, grid.chordError);
        if (!painter.end()) {
            return strobe::Refusal{
                path, failure(path, QStringLiteral("the PDF writer could not finish the pages"))};
        }
    }
    buffer.close();
    if (const strobe::Outcome failed = writeFileAtomically(path, buffer.data())) {
        return strobe::Refusal{path, failure(path, describe(*failed))};
    }
    return std::nullopt;
}

} // namespace output
