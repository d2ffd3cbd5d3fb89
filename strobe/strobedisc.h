#pragma once

#include "discgeometry.h"
#include "guides.h"
#include "ringplan.h"
#include "selection.h"

#include <QString>

namespace strobe {

class DrawSurface;

// The window's working values over the band model and the disc drawing: each call works
// the rings out from the selection it is given and keeps the values of the ring done last.
class StrobeDisc
{
public:
    // Target speed, band count and gap of one ring (0 = outermost) for the selection.
    // For the custom types fRpm is the value set by the custom entry and is only read.
    void CalcBands(const Selection &selection, int ring);
    // Draws ring `ring`; `extra` asks for one band more than CalcBands gives.
    void DrawRing(DrawSurface &surface, int size, int dpi, const Selection &selection, int ring,
                  bool extra);
    // Draws the whole disc into the square (0, 0)-(size, size). dpi 0 takes the surface's
    // own resolution. Draws nothing when no strobe type is selected. `extras` adds guides
    // or a legend; without them the disc is drawn exactly as always.
    void DrawDisc(DrawSurface &surface, int size, int dpi, const Selection &selection,
                  const DiscExtras &extras = {});

    // The disc these values describe, for the targets that only read it.
    DiscDescription description(const Selection &selection) const;

    QString sTitle;      // disc title, set by the window
    QString sRingSpeeds; // speed texts of the rings drawn last, joined by ", "
    double fRpm = 0;     // target speed of the ring computed last
    double fBands = 0;   // its band count: exact, or whole for a dual or fine ring
    int iGapBands = 0;   // 0 when the speed is exact, else the bands a single ring leaves out

private:
    friend StrobeDisc fieldsOf(const DiscDescription &disc);
    void take(const RingPlan &plan);
};

// The working fields as a view of a disc value: its title, the speeds line, and the values
// of the ring drawn last (none without a type). Nothing is read back from them.
StrobeDisc fieldsOf(const DiscDescription &disc);

// Draws the described disc, as StrobeDisc::DrawDisc does, without changing anything.
void drawDisc(DrawSurface &surface, int size, int dpi, const DiscDescription &disc,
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
