#pragma once

#include "selection.h"

#include <QImage>

namespace simulator {

// The described disc as DrawDisc draws it for the window, through the raster surface on a
// white square `size` pixels wide whose own resolution is `pictureDpi`; `dpi` is DrawDisc's
// (0 takes the picture's own).
QImage discPicture(const strobe::DiscDescription &disc, int size, int dpi, int pictureDpi);

} // namespace simulator
