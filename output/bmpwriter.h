#pragma once

#include <QByteArray>
#include <functional>

class QIODevice;
class QImage;
class QString;

namespace output {

// Writes a 1-bit image (Format_Mono) as a Windows bitmap: a 62-byte header with its two
// colours, the rows bottom up, 1 bit per pixel, and the image's dots per metre. On failure
// returns false and sets `reason`.
bool writeMonoBmp(QIODevice &device, const QImage &image, QString *reason);

// The same file made in one allocation, with no image beside it: `draw` fills a white
// 1-bit image of `side` pixels (at `drawDotsPerMetre`) whose rows lie in the file's own
// memory, top row first; they are then turned bottom up in place and the header written
// with `fileDotsPerMetre`. Throws std::bad_alloc when the memory cannot be had.
// How a 1-bit file holds its rows after its header: 1 is black, 0 white.
struct MonoLayout
{
    QByteArray header;
    int drawDotsPerMetre = 0; // the resolution `draw` sees
    bool packedRows = false;  // rows of whole bytes, not padded to 32 bits
    bool bottomUp = false;    // the bottom row first
};

// A 1-bit file in one allocation, its rows drawn in place by `draw` (see monoBmpFile).
// Throws std::bad_alloc when the memory cannot be had.
QByteArray monoRasterFile(int side, const MonoLayout &layout,
                          const std::function<void(QImage &image)> &draw);

QByteArray monoBmpFile(int side, int drawDotsPerMetre, int fileDotsPerMetre,
                       const std::function<void(QImage &image)> &draw);

} // namespace output
