#pragma once

#include "guides.h"
#include "refusal.h"

#include <QString>
#include <variant>

class QPageLayout;

namespace output {

// How the disc goes on paper.
struct PrintOptions
{
    // 0 fills the page: the disc as wide as the printable area's smaller side, in its
    // top-left corner. Otherwise the disc's true diameter in millimetres, centred on the sheet.
    double diameterMm = 0;
    strobe::DiscExtras extras{}; // with guides, scale rulers go in the margin where they fit
    // A true size larger than the printable area is printed on two or four sheets to join.
    bool tiles = false;

    bool fillsPage() const { return diameterMm <= 0; }
    friend bool operator==(const PrintOptions &, const PrintOptions &) = default;
};

// Where the disc's square lies on the page, in printer pixels from the printable area's
// top-left corner.
struct DiscPlacement
{
    int x = 0;
    int y = 0;
    int size = 0;
};

// The largest true-size diameter, in whole tenths of a millimetre, that fits centred on a page
// of `layout` printed at `dpi`; 0 when none does.
double largestTrueSize(const QPageLayout &layout, int dpi);

// The place of a true-size disc on a page of `layout` printed at `dpi`, or, when it does not
// fit inside the printable area, refused with the message saying so and naming the largest
// that fits.
strobe::Result<DiscPlacement> placeTrueSize(const QPageLayout &layout, int dpi, double diameterMm);

} // namespace output
