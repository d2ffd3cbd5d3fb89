#pragma once

#include "guides.h"
#include "selection.h"

#include <QImage>

namespace simulator {

// The described disc as DrawDisc draws it, through the raster surface on a white RGB32
// square `size` pixels wide whose own resolution is `pictureDpi`; `dpi` is DrawDisc's (0
// takes the picture's own). The picture the simulator turns, in the window and in the
// exporter's frames. A null image when there is not the memory for it.
QImage discPicture(const strobe::DiscDescription &disc, int size, int dpi, int pictureDpi,
                   const strobe::DiscExtras &extras = {});

} // namespace simulator
