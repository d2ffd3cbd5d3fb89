#pragma once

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
std::variant<std::vector<double>, QString> parseCheckList(QStringView text);
// One line on what a list may hold, shown below its field.
QString checkListHint();

// Whether a strobe type can have speed-check rings: all but "33.3 and 45 rpm", which has
// two speeds.
constexpr bool offersCheckRings(int type)
{
    return type >= 0 && type != Rpm33And45;
}
// The speed-check rings the selection asks for and can have: none for a type without them.
const std::vector<double> &checkRingsOf(const Selection &selection);

// A ring's label: the deviation with two decimals and a sign on all but zero, "-1.00 %",
// "+0.50 %", "0.00 %", in ASCII.
QString checkLabel(double deviation);

// Ring `ring` checking `deviation` percent off the selection's speed (`customRpm` for the
// custom types): 60 x flashes / (rpm x (1 + deviation / 100)) bands, as exact as the count
// comes. Its gap is left to layOutCheckRings, so no wedges are planned yet.
RingPlan planCheckRing(const Selection &selection, double customRpm, int ring, double deviation);
// Leaves out of a check ring the wedges that reach into a gap of `pitches` band pitches
// centred at the bottom.
void applyCheckGap(RingPlan &plan, int pitches);

// A check ring's label as it is written on a target.
struct CheckLabel
{
    QString text;
    int points = 0; // font size, the title's or less so that it fits the ring's band
    int x = 0;      // top-left corner of its text cell
    int y = 0;
};

// Gives each check ring of `plan` the gap its label needs on the target, the fewest whole
// pitches (at the band's inner edge) that hold the label with one pitch to spare, and returns
// the labels centred in those gaps. Leaves the surface's font as it found it.
std::vector<CheckLabel> layOutCheckRings(DrawSurface &surface, int size, int dpi, DiscPlan &plan);

// How many check rings fit on the target: the innermost one's white centre must hold the
// spindle circle and the title's text cell, and with the dual option the text cell of the
// speeds line listing the rings up to it (never more rings than the disc asks for then).
int checkRingsThatFit(DrawSurface &surface, int size, int dpi, const DiscDescription &disc);
// Why the disc's check rings cannot be drawn on the target, naming it as `where` ("on this
// disc"); empty when they can.
QString checkRingsRefusal(DrawSurface &surface, int size, int dpi, const DiscDescription &disc,
                          const QString &where);

} // namespace strobe
