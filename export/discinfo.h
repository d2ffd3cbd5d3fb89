#pragma once

#include "selection.h"

#include <QByteArray>

// The disc as one JSON object: its title, the lamp's flashes per second, its diameter in
// millimetres and, for each ring
// from the outermost, the bands drawn, the exact band count, the pitches per flash, the
// speed it shows, its deviation from the target in percent and whether it has a gap.
QByteArray discInfo(const strobe::DiscDescription &disc, double diameterMm);
