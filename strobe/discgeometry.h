#pragma once

// The disc's geometry in physical units, and the rules its text follows. Every drawing,
// layout and fit rule takes its figures from here.

namespace strobe {

// Distances from the disc's edge are measured in units of an eighth of an inch, whole pixels
// per axis: the resolution divided by kUnitsPerInch, truncated.
inline constexpr int kUnitsPerInch = 8;
inline constexpr int kFirstInset = 1;                // outer edge of ring 0, in units
inline constexpr int kBandWidth = 2;                 // width of a ring's bands, in units
inline constexpr long double kRingSpacing = 0.5L;    // white between one ring and the next
inline constexpr long double kSpindleInch = 0.2815L; // the spindle circle across (7.15 mm)

// Text: the title and the speeds line stand this many text heights above and below the
// middle, in at least kMinFontPoints, times Trunc(dpi / kFontDpiStep) at a fixed resolution;
// the legend is kLegendTenths tenths of the title's size.
inline constexpr int kTitleLines = 3;
inline constexpr int kMinFontPoints = 10;
inline constexpr int kFontDpiStep = 75;
inline constexpr int kLegendTenths = 6;

// Text on a file, and the window's text on a screen of no other resolution, is laid out at
// this logical resolution.
inline constexpr int kTextDpi = 96;

inline constexpr double kMillimetresPerInch = 25.4;
inline constexpr double kMetresPerInch = 0.0254;

// Dots per metre for a resolution in dots per inch, as an image keeps it.
constexpr int dotsPerMetre(double dpi)
{
    const double perMetre = dpi / kMetresPerInch;
    return static_cast<int>(perMetre + (perMetre < 0 ? -0.5 : 0.5));
}

} // namespace strobe
