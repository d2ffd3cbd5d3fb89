#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

namespace strobe {

// A record size a disc can be made for, in millimetres, and its name in lists.
struct RecordSize
{
    double millimetres;
    const char *text;
};

inline constexpr std::array<RecordSize, 3> kRecordSizes{{
    {175, "175 mm (7-inch single)"},
    {250, "250 mm (10-inch)"},
    {300, "300 mm (12-inch LP)"},
}};

// A diameter as typed, in millimetres: a number of millimetres ("175", "175 mm") or of inches
// with the unit written ("7in", "7 in" is 177.8 mm), the number read as parseReal reads it.
// Nothing for a text that is neither, or for a diameter that is not above zero.
std::optional<double> parseDiameter(QStringView text);

// Pixels across for a diameter at a resolution, rounded: MM / 25.4 x dpi.
int pixelsForDiameter(double millimetres, int dpi);

// "177.8 mm": a diameter with at most two decimals and no trailing zeros.
QString diameterText(double millimetres);

} // namespace strobe
