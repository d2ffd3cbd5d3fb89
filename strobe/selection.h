#pragma once

namespace strobe {

// Strobe type indices of the type list (see titles.h for their texts).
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

// What the user has chosen, as plain values read from the window's controls.
struct Selection
{
    int type = NoType; // strobe type index, -1 when none is selected
    int mainsHz = 50;  // mains frequency; the lamp flashes twice per cycle
    bool dualRing = false;

    bool hasType() const { return type >= 0; }
};

} // namespace strobe
