#pragma once

#include "drift.h"
#include "ringplan.h"
#include "selection.h"

#include <QByteArray>
#include <optional>

namespace exporter {

// A drift watched on ring `ring` (1 for the outermost), and what it says.
struct DriftInfo
{
    int ring = 1;
    double bandsPerSecond = 0;
    strobe::SpeedReading reading;
};

// The disc as one JSON object: its title, the lamp's flashes per second, its diameter in
// millimetres and, for each ring
// from the outermost, the bands drawn, the exact band count, the pitches per flash, the
// speed it shows, the speed it stands still at, its deviation from the target in percent
// (a speed-check ring's own) and whether it has a gap, with a labelled ring's label, the
// pitches of its gap and its flashes per second; and the disc's diameter. `plan` holds the rings as
// the target draws them.
QByteArray discInfo(const strobe::DiscDescription &disc, const strobe::DiscPlan &plan,
                    double diameterMm, const std::optional<DriftInfo> &drift = std::nullopt);

} // namespace exporter
