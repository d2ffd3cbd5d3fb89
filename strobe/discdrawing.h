#pragma once

#include "discgeometry.h"
#include "guides.h"
#include "ringplan.h"
#include "selection.h"

#include <QString>

namespace strobe {

class DrawSurface;

// The window's working values as a view of a disc value: its title, the speeds line of its
// rings, and the values of the ring drawn last (none without a type). Nothing is read back
// from them: the disc is drawn from its value.
struct DiscFields
{
    QString sTitle;      // disc title
    QString sRingSpeeds; // speed texts of the disc's rings, joined by ", "
    double fRpm = 0;     // target speed of the ring drawn last
    double fBands = 0;   // its band count: exact, or whole for a dual or fine ring
    int iGapBands = 0;   // 0 when the speed is exact, else the bands a single ring leaves out
};
DiscFields fieldsOf(const DiscDescription &disc);

// Draws the described disc into the square (0, 0)-(size, size): ring by ring as CalcBands
// plans them and DrawRing draws them, then the title and, with the dual option, the speeds
// line. dpi 0 takes the surface's own resolution. Draws nothing when no strobe type is
// selected. `extras` adds guides or a legend; without them the disc is drawn exactly as always.
void DrawDisc(DrawSurface &surface, int size, int dpi, const DiscDescription &disc,
              const DiscExtras &extras = {});

// The title's font size on a target whose font starts at `points`: at least 10, times
// Trunc(dpi / 75) for a fixed resolution.
int titleFontPoints(int points, int dpi);

// Preset target speed of a strobe type (0 to 4) for a ring; 0 for the custom types.
double presetRpm(int type, int ring);

// The speed texts of a disc's rings, joined by ", ", as written under the centre.
QString ringSpeedsText(const DiscPlan &plan);

// Insets from the disc's edge, in pixels, of the outer and inner edges of ring `ring`'s
// bands for a unit (an eighth of an inch) of `unit` pixels, with bands `width` units wide and
// half a unit between rings.
struct RingInsets
{
    int outer;
    int inner;
};
RingInsets ringInsets(int ring, int unit, long double width = kBandWidth);

} // namespace strobe
