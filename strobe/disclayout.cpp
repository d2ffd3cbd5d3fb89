#include "disclayout.h"

#include "discgeometry.h"
#include "drawsurface.h"
#include "strobedisc.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace strobe {

namespace {

int truncated(long double value)
{
    return static_cast<int>(static_cast<std::int64_t>(value));
}

// Whether the point lies inside the ellipse inscribed in `box`.
bool inside(const Box &box, long double x, long double y)
{
    // Half axes of the ellipse; an empty or reversed box holds no point, and returning early also
    // avoids dividing by zero.
    const long double a = static_cast<long double>(box.x2 - box.x1) / 2;
    const long double b = static_cast<long double>(box.y2 - box.y1) / 2;
    if (a <= 0 || b <= 0)
        return false;
    const long double dx = (x - (box.x1 + a)) / a;
    const long double dy = (y - (box.y1 + b)) / b;
    // Scaled by the half axes, the ellipse is a unit circle; a point exactly on its edge counts as
    // inside.
    return dx * dx + dy * dy <= 1;
}

// An ellipse is convex, so if it holds the four corners it holds the whole cell.
bool holdsCell(const Box &centre, const TextCell &cell)
{
    const long double right = static_cast<long double>(cell.x) + cell.width;
    const long double bottom = static_cast<long double>(cell.y) + cell.height;
    return inside(centre, cell.x, cell.y) && inside(centre, right, cell.y) &&
           inside(centre, cell.x, bottom) && inside(centre, right, bottom);
}

} // namespace

DiscPlan DiscLayout::plan() const
{
    DiscPlan plan;
    // Copies the plans as laid out, with the gaps for the labels already in them.
    for (const RingLayout &ring : rings)
        plan.rings.push_back(ring.plan);
    return plan;
}

RingLayout layOutRing(int size, int rx, int ry, const RingPlan &plan, double ringWidth)
{
    // Inches to eighths: a ring 0.25 inch wide is 2 units.
    const long double units = ringWidth * kUnitsPerInch;
    // The integer division is intended: at 300 dpi a unit is 37 pixels, not 37.5.
    const RingInsets x = ringInsets(plan.ring, rx / kUnitsPerInch, units);
    const RingInsets y = ringInsets(plan.ring, ry / kUnitsPerInch, units);
    return {plan,
            {x.outer, y.outer, size - x.outer, size - y.outer},
            {x.inner, y.inner, size - x.inner, size - y.inner}};
}

Box spindleCircle(int size, int rx, int ry)
{
    const int h = truncated(rx * kSpindleInch);
    const int v = truncated(ry * kSpindleInch);
    // Each edge is halved and truncated on its own: for size 1000 at 96 dpi, h is 27 and the box
    // runs from 486 to 513, leaving 486 pixels on the left but 487 on the right.
    return {(size - h) / 2, (size - v) / 2, (size + h) / 2, (size + v) / 2};
}

Box holeLine(int size, int rx, int ry)
{
    const Box spindle = spindleCircle(size, rx, ry);
    // Mirrors the left and top distances, so the box from 486 to 513 in a square of 1000 becomes
    // 486 to 514.
    return {spindle.x1, spindle.y1, size - spindle.x1, size - spindle.y1};
}

namespace {

// The layout, with the labelled rings' labels placed in their gaps when `labels` says so. The
// centre's fit does not depend on them, and placing one costs many text measurements.
DiscLayout layOut(DrawSurface &surface, int size, int dpi, const DiscDescription &disc, bool labels)
{
    DiscLayout layout;
    layout.size = size;
    layout.rx = dpi != 0 ? dpi : surface.PixelsPerInchX();
    layout.ry = dpi != 0 ? dpi : surface.PixelsPerInchY();
    layout.spindle = spindleCircle(size, layout.rx, layout.ry);
    if (!disc.selection.hasType())
        return layout;

    DiscPlan plan = planDisc(disc.selection, disc.customRpm);
    const double width = disc.selection.ringWidth;
    if (labels)
        layout.labels = layOutLabelledRings(surface, size, dpi, plan, width);
    for (const RingPlan &ring : plan.rings)
        layout.rings.push_back(layOutRing(size, layout.rx, layout.ry, ring, width));
    layout.ringSpeeds = ringSpeedsText(plan);
    const Box &centre = layout.rings.back().centre;
    const int middle = size / 2;
    layout.clearX = middle - centre.x1;
    layout.clearY = middle - centre.y1;

    const int before = surface.FontSize();
    layout.titlePoints = titleFontPoints(before, dpi);
    surface.SetFontSize(layout.titlePoints);
    const auto cell = [&](const QString &text, int lines) {
        const int width = surface.TextWidth(text);
        const int height = surface.TextHeight(text);
        return TextCell{text, (size - width) / 2, middle + lines * height, width, height};
    };
    layout.title = cell(disc.title, -kTitleLines);
    if (disc.selection.dualRing)
        layout.speeds = cell(layout.ringSpeeds, kTitleLines);
    if (!labels) {
        surface.SetFontSize(before);
        return layout; // the legend's line is worked out with the rest of the drawing
    }
    const int line = surface.TextHeight(layout.ringSpeeds);
    layout.legendTop = middle + (kTitleLines + 1) * line + line / 2;
    layout.legendPoints = std::max(1, layout.titlePoints * kLegendTenths / 10);
    surface.SetFontSize(before);
    return layout;
}

} // namespace

DiscLayout layOutDisc(DrawSurface &surface, int size, int dpi, const DiscDescription &disc)
{
    return layOut(surface, size, dpi, disc, true);
}

bool centreHolds(DrawSurface &surface, int size, int dpi, const DiscDescription &disc)
{
    return centreHolds(layOut(surface, size, dpi, disc, false));
}

bool centreHolds(const DiscLayout &layout)
{
    if (layout.rings.empty())
        return false;
    const Box &centre = layout.rings.back().centre;
    const Box &spindle = layout.spindle;
    // Strict on all four sides: a spindle circle that touches the edge of the centre's box does
    // not fit.
    if (!(spindle.x1 > centre.x1 && spindle.x2 < centre.x2 && spindle.y1 > centre.y1 &&
          spindle.y2 < centre.y2))
        return false;
    return holdsCell(centre, layout.title) && (!layout.speeds || holdsCell(centre, *layout.speeds));
}

bool legendFits(DrawSurface &surface, int size, int dpi, const DiscDescription &disc)
{
    const DiscLayout layout = layOutDisc(surface, size, dpi, disc);
    // A disc without a type has no ring to describe, so it counts as fitting.
    if (!disc.selection.hasType())
        return true;
    return legendLinePoints(surface, size, layout.legendTop, layout.clearX, layout.legendPoints,
                            layout.ry, legendText(disc.selection, layout.plan())) > 0;
}

} // namespace strobe
