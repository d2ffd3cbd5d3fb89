#pragma once

#include "discgeometry.h"

#include <QString>

namespace strobe {

class DrawSurface;
struct DiscPlan;
struct Selection;

// What is drawn on a disc besides the disc itself. Everything starts off, and with all of it
// off every target draws the disc exactly as it always has.
struct DiscExtras
{
    bool guides = false; // centre cross, hole line and circle, a cutting rim that shows on paper
    bool legend = false; // lamp and rings in a line of small text under the centre

    friend bool operator==(const DiscExtras &, const DiscExtras &) = default;
};

// Sizes of the guides.
inline constexpr double kLargeHoleMm = 38.2; // the large hole of a 7-inch single
inline constexpr double kCuttingRimMm = 0.3; // narrowest cutting line that shows on paper

// Whole pixels for `millimetres` at `pixelsPerInch`, rounded up: a guide is never thinner
// than asked for.
int pixelsCovering(double millimetres, int pixelsPerInch);
// The nearest whole pixel to `millimetres` at `pixelsPerInch`.
int pixelsNearest(double millimetres, int pixelsPerInch);

// The black cutting rim inward from the edge of the disc in (0, 0)-(size, size), at least
// kCuttingRimMm wide, over the fresh white disc and before its rings. Leaves a black pen
// and a white brush.
void drawCuttingRim(DrawSurface &surface, int size, int rx, int ry);

// The large hole's circle and a fine centre cross, each only where it fits inside the white centre,
// `clearX` and `clearY` pixels from the middle to the innermost ring. The hole line (see
// holeLine) is drawn again on top of them. Leaves a black pen and a white brush.
void drawCentreGuides(DrawSurface &surface, int size, int rx, int ry, int clearX, int clearY);

// The legend of a disc: "Mains lamp, 100 flashes/s; 133 bands: 45.113 rpm, 134 bands:
// 44.776 rpm". A ring drawn at a fractional count (with a gap) gives it to two decimals, and
// its speed is the one its bands stand still at; a fine ring says how many pitches a flash
// it moves ("400 bands, 3 a flash: 45.000 rpm").
QString legendText(const Selection &selection, const DiscPlan &plan);

// The legend's line is left out rather than drawn in a font smaller than this, in
// millimetres: the disc's font's capitals are about 0.7 of it, 1 mm, and still read in a
// 1-bit file.
inline constexpr double kMinLegendFontMm = 1.4;

// The points, `points` or fewer, in which `text` centred across from row `top` down stays
// inside the white centre (`clear` pixels from the middle across); 0 when that font would
// be smaller than kMinLegendFontMm on a disc of `pixelsPerInch`. The surface's font size is as
// before afterwards.
int legendLinePoints(DrawSurface &surface, int size, int top, int clear, int points,
                     int pixelsPerInch, const QString &text);
// Writes the line in those points, or nothing when they are 0.
void drawLegendLine(DrawSurface &surface, int size, int top, int clear, int points,
                    int pixelsPerInch, const QString &text);

} // namespace strobe
