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
QByteArray monoBmpFile(int side, int drawDotsPerMetre, int fileDotsPerMetre,
                       const std::function<void(QImage &image)> &draw);

} // namespace output
