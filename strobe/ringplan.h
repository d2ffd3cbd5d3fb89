#pragma once

#include "selection.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace strobe {

// The bands a ring can have under a lamp other than the mains lamp, and the most a fine
// ring may have under any lamp.
inline constexpr double kMinRingBands = 3;
inline constexpr double kMaxRingBands = 1000;
// Fine rings move from 2 up to this many pitches between flashes.
inline constexpr int kMaxFinePitches = 4;

// How one ring is drawn, worked out from the selection alone.
struct RingPlan
{
    int ring = 0;            // position on the disc, 0 for the outermost
    double flashes = 0;      // flashes per second of the lamp
    double rpm = 0;          // target speed
    double exactBands = 0;   // 60 / rpm x flashes: the band count that shows rpm exactly
    double bands = 0;        // the band count drawn with: exact, whole for a dual or fine ring
    int gapBands = 0;        // 0 when the ring shows its speed, else the bands a gap leaves out
    int pitches = 1;         // pitches the bands move between flashes: above 1 for a fine ring
    std::int64_t wedges = 0; // black bands drawn
    double achievedRpm = 0;  // speed its whole band count stands still at, as its text shows
    // A speed-check ring: its deviation from the target in percent. It is drawn at its exact
    // band count, stands still at rpm x (1 + deviation / 100), as achievedRpm says, and its
    // gap, where its label goes, depends on the target it is drawn on.
    std::optional<double> checkDeviation{};
    // A labelled ring's label, written in its gap; empty for the speed's own rings.
    QString label{};
    std::int64_t firstWedge = 1; // the wedges drawn are firstWedge to firstWedge + wedges - 1

    friend bool operator==(const RingPlan &, const RingPlan &) = default;
};

// The rings of a whole disc, outermost first.
struct DiscPlan
{
    std::vector<RingPlan> rings;

    friend bool operator==(const DiscPlan &, const DiscPlan &) = default;
};

// Ring `ring` of the selection; for the custom types `customRpm` is its speed. `extra` asks
// for one band more, as the second ring of a dual pair has.
RingPlan CalcBands(const Selection &selection, double customRpm, int ring, bool extra = false);
// Every ring the selection draws, in the order they are drawn; empty with no type.
DiscPlan planDisc(const Selection &selection, double customRpm);

// The first ring, if any, that needs fewer than kMinRingBands or more than kMaxRingBands
// bands under a lamp other than the mains lamp: such a ring cannot be drawn.
std::optional<RingPlan> outOfRangeRing(const Selection &selection, double customRpm);

// The speed at which `bands` bands stand still under a lamp on `mainsHz` mains.
double rpmForBands(long long bands, int mainsHz);
// The speed at which `bands` bands stand still under `flashes` flashes a second, moving
// `pitches` pitches between flashes: pitches x 60 / (bands / flashes).
double rpmForBands(long long bands, long double flashes, int pitches);

// Speed at which `bands` bands (whole or fractional) stand still, moving `pitches` pitches
// between flashes: pitches x 60 x flashes / bands.
double standingRpm(double bands, double flashes, int pitches = 1);
// The speed a planned ring's bands stand still at, with the band count it is drawn with:
// the whole count for a ring without a gap, the exact one for a ring with a gap.
double standingRpm(const RingPlan &plan);
// Bands a second by which a ring standing at `standing` drifts on a platter at `platter`:
// positive with the rotation.
double apparentDrift(double standing, double platter, double flashes, int pitches = 1);
// The platter speed that shows the drift `drift` on a ring standing at `standing`.
double platterRpmForDrift(double standing, double drift, double flashes, int pitches = 1);

} // namespace strobe
