#pragma once

#include <QString>
#include <array>
#include <variant>
#include <vector>

namespace strobe {

// Strobe type indices of the type list.
enum StrobeType : int {
    NoType = -1,
    Rpm16 = 0,
    Rpm33 = 1,
    Rpm45 = 2,
    Rpm78 = 3,
    Rpm33And45 = 4,
    CustomRpm = 5,
    CustomBands = 6,
};

// One row of the strobe type list: its text and the speeds its rings are drawn for.
struct StrobeTypeRow
{
    StrobeType type;
    const char *text;
    double ring0Rpm;      // target speed of the outermost ring; 0 for the custom types
    double laterRingsRpm; // target speed of every other ring
};

// The strobe type list, in index order. The texts of 16.66 and 33.3 rpm show fewer digits
// than the speeds they are computed with.
inline constexpr std::array<StrobeTypeRow, 7> kStrobeTypes{{
    {Rpm16, "16.66 rpm", static_cast<double>(50.0L / 3), static_cast<double>(50.0L / 3)},
    {Rpm33, "33.3 rpm", static_cast<double>(100.0L / 3), static_cast<double>(100.0L / 3)},
    {Rpm45, "45 rpm", 45, 45},
    {Rpm78, "78.26 rpm", 78.26, 78.26},
    {Rpm33And45, "33.3 and 45 rpm", static_cast<double>(100.0L / 3), 45},
    {CustomRpm, "Custom rpm", 0, 0},
    {CustomBands, "Custom no of bands", 0, 0},
}};

constexpr bool isPreset(int type)
{
    return type >= Rpm16 && type <= Rpm33And45;
}
constexpr bool isCustom(int type)
{
    return type == CustomRpm || type == CustomBands;
}

// The light the disc is watched under.
enum class LampKind {
    Mains,     // flashes twice per mains cycle
    Led,       // flashes once per mains cycle
    FixedRate, // a strobe at its own rate, whatever the mains
};

struct Lamp
{
    LampKind kind = LampKind::Mains;
    double rate = 0; // flashes per second, for FixedRate only

    friend bool operator==(const Lamp &, const Lamp &) = default;
};

// How a ring's bands are drawn.
enum class Pattern {
    Bars, // a black wedge per band, as the disc has always been drawn
    Dots, // a round black dot per band at the band's middle, as wide as the band there
};

// Labelled rings stand in for the type's own rings, each labelled in a gap at the bottom. A
// disc holds one list of them or none, so that two lists can never be asked for at once.
struct NoLabelledRings
{
    friend bool operator==(const NoLabelledRings &, const NoLabelledRings &) = default;
};
// Speed-check rings: one per deviation from the type's speed, in percent, outermost first.
struct CheckRings
{
    std::vector<double> deviations;
    friend bool operator==(const CheckRings &, const CheckRings &) = default;
};
// Several speeds: one ring per speed in rpm, outermost first.
struct SpeedRings
{
    std::vector<double> speeds;
    friend bool operator==(const SpeedRings &, const SpeedRings &) = default;
};
// The lamp test: one ring for each common flash rate at the type's speed.
struct LampTestRings
{
    friend bool operator==(const LampTestRings &, const LampTestRings &) = default;
};
using LabelledRings = std::variant<NoLabelledRings, CheckRings, SpeedRings, LampTestRings>;

// What the user has chosen, as plain values read from the window's controls.
struct Selection
{
    int type = NoType; // strobe type index, -1 when none is selected
    int mainsHz = 50;  // mains frequency
    bool dualRing = false;
    Lamp lamp{};
    bool fineRings = false; // inexact rings drawn as exact rings of several pitches a flash
    // The labelled rings drawn instead of the type's own: one list or none.
    LabelledRings labelled{};
    // Width of the rings' bands in inches: a quarter, or down to an eighth to hold more rings.
    double ringWidth = 0.25;
    Pattern pattern = Pattern::Bars;

    bool hasType() const { return type >= 0; }

    // Every field counts, so that a window following the disc misses none added later.
    friend bool operator==(const Selection &, const Selection &) = default;
};

// Everything needed to draw one disc: read by every target, changed by none.
struct DiscDescription
{
    Selection selection;
    double customRpm = 0; // the speed of a custom type, as its entry gave it
    QString title;        // with its lamp suffix, as the window shows it
    // What the type names (the list text or the custom entry's title): describe() makes the
    // title from it, so that a disc under another lamp is titled as the window would title it.
    QString typeTitle{};

    friend bool operator==(const DiscDescription &, const DiscDescription &) = default;
};

} // namespace strobe
