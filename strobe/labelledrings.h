#pragma once

#include "ringplan.h"
#include "selection.h"

#include <QString>
#include <QStringView>
#include <array>
#include <variant>
#include <vector>

namespace strobe {

class DrawSurface;
struct DiscDescription;

// Labelled rings: rings drawn at their exact, usually fractional, band counts, each labelled
// in a gap at the bottom, in place of the speed's own rings. Speed-check rings, several
// speeds on one disc and the lamp test rings are the three lists of them.
enum class LabelledKind { None, Check, Speeds, LampTest };

// The list the selection draws: check rings before several speeds before the lamp test, so
// that a selection holding more than one still draws one list.
LabelledKind labelledKindOf(const Selection &selection);
// What the rings of a kind are called in messages: "speed-check rings".
QString labelledKindName(LabelledKind kind);

// Ring `ring` standing still at `standing` rpm under `flashes` flashes a second, checking
// the target `rpm`: 60 x flashes / standing bands, as exact as the count comes, labelled.
// Its gap is left to layOutLabelledRings, so no wedges are planned yet.
RingPlan planLabelledRing(int ring, double rpm, double standing, double flashes,
                          const QString &label);
// The labelled rings the selection asks for, outermost first; none when it asks for none.
std::vector<RingPlan> planLabelledRings(const Selection &selection, double customRpm);

// Whether a strobe type has one speed, which check and lamp test rings are drawn for: all but
// "33.3 and 45 rpm".
constexpr bool hasOneSpeed(int type)
{
    return type >= 0 && type != Rpm33And45;
}

// The most rings a typed list may ask for, speeds or deviations: more than any disc holds, and
// few enough that a longer list is refused before any of it is read.
inline constexpr int kMaxListRings = 64;
// Why a typed list of more than kMaxListRings `items` ("speeds") is refused; empty when it is
// not. Counted from its commas, before anything else is done with it.
QString listLengthRefusal(QStringView text, const QString &items);

// Several speeds: "33.3333333, 45, 78.26" as it is typed back, and a typed list of speeds
// separated by commas, each from kMinListRpm to kMaxListRpm, none twice; or why it is refused.
inline constexpr double kMinListRpm = 8;
inline constexpr double kMaxListRpm = 500;
QString speedListText(const std::vector<double> &speeds);
std::variant<std::vector<double>, QString> parseSpeedList(QStringView text);
QString speedListHint();
// A speed ring's label: "78.26 rpm", with up to three decimals, in ASCII.
QString speedLabel(double rpm);

// The lamp test's flash rates, and each one's label, naming the lamps that flash at it:
// "100 flashes/s: 50 Hz mains, neon, fluorescent, most LED bulbs".
inline constexpr std::array<double, 4> kLampTestRates{50, 60, 100, 120};
QString lampTestLabel(double flashes);

// Band widths a disc can be drawn with, in inches.
inline constexpr double kWidestRing = 0.25;
inline constexpr double kNarrowestRing = 0.125;

// A label as it is written on a target: one text cell, or one per word when the label
// follows the ring's curve.
struct CheckLabel
{
    QString text;
    int points = 0; // font size, the title's or less so that it fits the ring's band
    int x = 0;      // top-left corner of its text cell
    int y = 0;
};

// Gives each labelled ring of `plan` the gap its label needs on the target and returns the
// labels in those gaps. A label that fits the band as one straight line is written so,
// centred, with the fewest whole pitches (at the band's inner edge) that hold it and one
// pitch to spare; a longer one is written word by word along the middle of the band, in a gap
// one pitch wider than the angle its words take. `ringWidth` is the bands' width in inches.
// Leaves the surface's font as it found it.
std::vector<CheckLabel> layOutLabelledRings(DrawSurface &surface, int size, int dpi, DiscPlan &plan,
                                            double ringWidth = kWidestRing);

// How many of the disc's labelled rings fit on the target: the innermost one's white centre
// must hold the spindle circle and the title's text cell, and with the dual option the text
// cell of the speeds line listing the rings up to it (never more rings than the disc asks
// for then). Without the speeds line, rings past those asked for count as more of the last.
int labelledRingsThatFit(DrawSurface &surface, int size, int dpi, const DiscDescription &disc);
// Why the disc's labelled rings cannot be drawn on the target, naming it as `where` ("on this
// disc") and the first ring left out; empty when they can.
QString labelledRingsRefusal(DrawSurface &surface, int size, int dpi, const DiscDescription &disc,
                             const QString &where);

} // namespace strobe
