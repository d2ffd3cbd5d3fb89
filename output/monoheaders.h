#pragma once

#include <QByteArray>

namespace output {

// Headers of the 1-bit files besides the bitmap, for monoRasterFile: each is followed by
// the rows top first, packed in whole bytes, 1 bit black and 0 white, uncompressed.
// A binary portable bitmap ("P4").
QByteArray pbmHeader(int side);
// A baseline TIFF of one strip (white is zero) that records `dpi`.
QByteArray tiffHeader(int side, int dpi);

} // namespace output
