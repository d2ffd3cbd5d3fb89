#pragma once

#include <QByteArray>
#include <functional>

class QImage;

namespace output {

// How a 1-bit file holds its rows after its header: 1 is black, 0 white.
struct MonoLayout
{
    QByteArray header;
    int drawDotsPerMetre = 0; // the resolution `draw` sees
    bool packedRows = false;  // rows of whole bytes, not padded to 32 bits
    bool bottomUp = false;    // the bottom row first
};

// A 1-bit file made in one allocation, with no image beside it: `draw` fills a white 1-bit
// image of `side` pixels (at the layout's resolution) whose rows lie in the file's own
// memory, top row first; they are then laid out as the file wants them after its header.
// Throws std::bad_alloc when the memory cannot be had.
QByteArray monoRasterFile(int side, const MonoLayout &layout,
                          const std::function<void(QImage &image)> &draw);

// The same as a Windows bitmap: a 62-byte header with its two colours (white, then black),
// the rows bottom up, padded to 32 bits, and `fileDotsPerMetre`.
QByteArray monoBmpFile(int side, int drawDotsPerMetre, int fileDotsPerMetre,
                       const std::function<void(QImage &image)> &draw);

} // namespace output
