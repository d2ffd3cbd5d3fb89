#pragma once

#include "ringplan.h"

class QImage;

// How far the drawn wedges of a disc image stand from where their direction points say.
struct WedgeAccuracy
{
    int wedges = 0;   // wedges drawn
    int measured = 0; // wedges found in the image
    double worst = 0; // largest offset of a wedge's middle, averaged over radii, in pixels
    double mean = 0;  // mean offset of all wedges (a shift of the rings as a whole)
};

// Reads the middle of every wedge of `image` (1-bit, the disc drawn at `size` and `dpi`)
// at three radii inside its band and compares it with the middle of the angles of the
// wedge's truncated direction points.
WedgeAccuracy wedgeAccuracy(const strobe::DiscDescription &disc, int size, int dpi,
                            const QImage &image);
