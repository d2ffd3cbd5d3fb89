#pragma once

#include "guides.h"
#include "refusal.h"
#include "selection.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

class QIODevice;
class QPageSize;

namespace output {

// The saved disc: 4096 pixels square, drawn as if at 600 dots per inch.
inline constexpr int kFileSize = 4096;
inline constexpr int kFileDpi = 600;

// What a file may be asked to hold: the side in pixels, and the resolution it is drawn for
// (at 75 dpi the font factor Trunc(dpi / 75) is still 1).
inline constexpr int kMinExportSize = 64;
inline constexpr int kMaxExportSize = 16384;
inline constexpr int kMinExportDpi = 75;
inline constexpr int kMaxExportDpi = 4800;

struct DiscFileOptions
{
    int size = kFileSize; // side in pixels
    int dpi = kFileDpi;   // resolution the rings and the text are drawn for
    // Guides (with scale rulers in the top corners) and a legend; all off by default.
    strobe::DiscExtras extras{};
    // The diameter asked for, in millimetres, when the side came from it: a vector file is
    // drawn at exactly this size. 0: the side at the resolution is the disc's size.
    double diameterMm = 0;
    // For a vector file (PDF, SVG, tiles): drawn on the vector grid (vectorgrid.h), where every
    // fit rule is worked out too.
    bool vector = false;
};

enum class FileFormat {
    Bmp,   // 1 bit per pixel
    Png,   // the same pixels as the BMP
    Pdf,   // vector, at the image's physical size on a page of whole points
    Svg,   // vector, at the image's physical size
    Tiff,  // 1 bit per pixel, by the program's own writer
    Pbm,   // 1 bit per pixel, by the program's own writer
    Image, // another format of Qt's image writers
};

struct FileKind
{
    FileFormat format;
    QByteArray imageFormat; // Qt's name of the image format, for the raster kinds
};

// The kind of file a name asks for, from its extension; nothing for one nothing here writes.
std::optional<FileKind> fileKindFor(const QString &path);
// The extensions that can be written, for messages: ".bmp, .png, .pdf, .svg, …".
QString writableExtensions();
// Whether a file of this name is a vector drawing (PDF or SVG).
bool isVectorFile(const QString &path);

// The disc as a black and white image that records its resolution.
QImage discImage(const strobe::DiscDescription &disc, const DiscFileOptions &options = {});

// Encodes `image` with Qt's writer of `format` onto an open device; why it could not, also
// when the writer's plug-in cannot be loaded, or nothing.
strobe::Outcome writeImage(QIODevice &device, const QByteArray &format, const QImage &image);

// Encodes the disc in the given kind onto an open device; why it could not, or nothing. A
// disc that drawingRefusal refuses is not drawn.
strobe::Outcome writeDisc(QIODevice &device, const FileKind &kind,
                          const strobe::DiscDescription &disc, const DiscFileOptions &options = {});

// Writes the disc to `path` in the format its extension asks for. The file appears whole or
// not at all: an existing file is replaced only by a complete new one. A failure is refused
// for the file, in a message naming it and the reason; a disc that drawingRefusal refuses is
// not written, in any format.
strobe::Outcome writeDiscFile(const QString &path, const strobe::DiscDescription &disc,
                              const DiscFileOptions &options = {});

// Writes the disc at its true size, `options.size` pixels across at `options.dpi`, to a PDF of
// `paper` sheets with margins for any printer: one sheet when it fits, else the two or four
// pieces to cut and join (tiles.h). Saved and refused as writeDiscFile saves and refuses.
strobe::Outcome writeTiledDiscFile(const QString &path, const strobe::DiscDescription &disc,
                                   const QPageSize &paper, const DiscFileOptions &options);

} // namespace output
