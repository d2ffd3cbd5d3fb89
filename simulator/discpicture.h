#pragma once

#include "selection.h"

#include <QImage>

namespace strobe {
class StrobeDisc;
}

namespace simulator {

// The disc as DrawDisc draws it, on a white square `size` pixels wide whose own resolution
// is `pictureDpi`; `dpi` is DrawDisc's (0 takes the picture's own).
QImage discPicture(strobe::StrobeDisc &disc, const strobe::Selection &selection, int size, int dpi,
                   int pictureDpi);

} // namespace simulator
