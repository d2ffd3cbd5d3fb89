#pragma once

#include "guides.h"
#include "selection.h"

#include <QString>

namespace strobe {

class DrawSurface;

// The speed and band model and the disc drawing. Holds the working values of the disc
// shown last; every draw recomputes them from the selection it is given.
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

    QString sTitle;      // disc title, set by the window
    QString sRingSpeeds; // speed texts of the rings drawn last, joined by ", "
    double fRpm = 0;     // target speed of the ring computed last
    double fBands = 0;   // its band count: exact, or truncated for a dual ring
    int iGapBands = 0;   // 0 when the speed is exact, else the bands a single ring leaves out

private:
    bool m_cuttingRim = false; // set by DrawDisc for the rings it draws
};

// Preset target speed of a strobe type (0 to 4) for a ring.
double presetRpm(int type, int ring);
// The speed at which `bands` bands stand still under a lamp on `mainsHz` mains.
double rpmForBands(long long bands, int mainsHz);

} // namespace strobe
