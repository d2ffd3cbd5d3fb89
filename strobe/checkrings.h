#pragma once

#include "labelledrings.h"
#include "refusal.h"
#include "ringplan.h"
#include "selection.h"

#include <QString>
#include <QStringView>
#include <variant>
#include <vector>

namespace strobe {

class DrawSurface;

// Speed-check rings: one ring per deviation from the selected speed, each standing still at
// exactly that speed and labelled with its deviation in a gap at the bottom.

// The widest deviation either way, in percent.
inline constexpr double kMaxCheckDeviation = 10;

// The list an entry starts with: "-1, -0.5, 0, +0.5, +1".
QString defaultCheckListText();
// A list as it is typed back: "-1, -0.5, 0, +0.5, +1".
QString checkListText(const std::vector<double> &deviations);
// A typed list of deviations in percent, separated by commas, each from -10 to +10 with at
// most two decimals and a point as the decimal separator; or why it is refused.
Result<std::vector<double>> parseCheckList(QStringView text);
// One line on what a list may hold, shown below its field.
QString checkListHint();

// Whether a strobe type can have speed-check rings: all but "33.3 and 45 rpm", which has
// two speeds.
constexpr bool offersCheckRings(int type)
{
    return hasOneSpeed(type);
}
// The speed-check rings the selection asks for and can have: none for a type without them.
const std::vector<double> &checkRingsOf(const Selection &selection);

// A ring's label: the deviation with two decimals and a sign on all but zero, "-1.00 %",
// "+0.50 %", "0.00 %", in ASCII.
QString checkLabel(double deviation);

// Ring `ring` checking `deviation` percent off the selection's speed (`customRpm` for the
// custom types): 60 x flashes / (rpm x (1 + deviation / 100)) bands, as exact as the count
// comes. Its gap is left to layOutLabelledRings, so no wedges are planned yet.
RingPlan planCheckRing(const Selection &selection, double customRpm, int ring, double deviation);
// Leaves out of a check ring the wedges that reach into a gap of `pitches` band pitches
// centred at the bottom.
void applyCheckGap(RingPlan &plan, int pitches);

} // namespace strobe
