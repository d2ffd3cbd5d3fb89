#include "discdrawing.h"

#include "checkrings.h"
#include "discgeometry.h"
#include "disclayout.h"
#include "drawsurface.h"
#include "guides.h"
#include "titles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace strobe {

namespace {

// Real arithmetic runs in long double (80-bit on x86-64); results are stored as double and
// every conversion to an integer truncates toward zero.
using Real = long double;

constexpr Real kPi = std::numbers::pi_v<Real>;

std::int64_t truncInt(Real value)
{
    return static_cast<std::int64_t>(value);
}

int inset(Real unitsFromEdge, int unit)
{
    return static_cast<int>(truncInt(unitsFromEdge * unit));
}

// Band i of the ring as a round dot: centred on the band's middle angle halfway across the
// ring, its diameter the band's width along that middle circle but at most the ring's width,
// each axis by its own resolution. Drawn with the surface's pen and brush.
void paintDot(DrawSurface &surface, int c, const RingLayout &ring, Real from, Real to)
{
    const auto radius = [](int a, int b) { return Real(b - a) / 2; };
    const Real middle = (from + to) / 2;
    const auto axis = [&](int outer1, int outer2, int inner1, int inner2, auto direction) {
        const Real outer = radius(outer1, outer2);
        const Real inner = radius(inner1, inner2);
        const Real along = (outer + inner) / 2;
        const Real across = std::min(along * (to - from), outer - inner);
        const Real centre = c + direction(middle) * along;
        // One whole diameter for both edges, so that a dot is as wide as it is high.
        const auto diameter = static_cast<int>(truncInt(across));
        // Placed to the nearest pixel: truncated, every dot would sit off toward the top left.
        const auto first = static_cast<int>(std::floor(centre - Real(diameter) / 2 + Real(0.5)));
        return std::pair{first, first + diameter};
    };
    const auto sine = [](Real t) { return std::sin(t); };
    const auto cosine = [](Real t) { return std::cos(t); };
    const auto [x1, x2] = axis(ring.bands.x1, ring.bands.x2, ring.centre.x1, ring.centre.x2, sine);
    const auto [y1, y2] =
        axis(ring.bands.y1, ring.bands.y2, ring.centre.y1, ring.centre.y2, cosine);
    surface.Dot(x1, y1, x2, y2);
}

// One ring as laid out; ring 0 first paints a white disc with a black rim over whatever was
// drawn before, and then, when asked, the wide cutting rim. Leaves the surface with a black
// pen and a white brush.
void DrawRing(DrawSurface &surface, int size, int rx, int ry, const RingLayout &ring,
              const Box &spindle, bool cuttingRim = false, Pattern pattern = Pattern::Bars)
{
    const RingPlan &plan = ring.plan;
    if (plan.ring == 0) {
        surface.Ellipse(0, 0, size, size);
        if (cuttingRim)
            drawCuttingRim(surface, size, rx, ry);
    }

    surface.SetBrushColour(Colour::Black);
    surface.SetPenColour(Colour::White);
    const int c = size / 2;
    // Direction of angle t: (c + sin t * size, c + cos t * size), 0 straight down.
    const auto dirX = [&](Real t) { return c + static_cast<int>(truncInt(std::sin(t) * size)); };
    const auto dirY = [&](Real t) { return c + static_cast<int>(truncInt(std::cos(t) * size)); };
    const Box &bands = ring.bands;
    if (pattern == Pattern::Dots)
        surface.SetPenColour(Colour::Black); // a dot is black to its edge
    for (std::int64_t i = plan.firstWedge; i < plan.firstWedge + plan.wedges; ++i) {
        const Real j = 2 * static_cast<Real>(i);
        const Real from = kPi * j / plan.bands;
        const Real to = kPi * (j + 1) / plan.bands;
        if (pattern == Pattern::Dots)
            paintDot(surface, c, ring, from, to);
        else
            surface.Pie(bands.x1, bands.y1, bands.x2, bands.y2, dirX(from), dirY(from), dirX(to),
                        dirY(to));
    }

    // Blank the inner part of the wedges, leaving a band two units wide.
    surface.SetPenColour(Colour::White);
    surface.SetBrushColour(Colour::White);
    surface.Ellipse(ring.centre.x1, ring.centre.y1, ring.centre.x2, ring.centre.y2);

    surface.SetPenColour(Colour::Black);
    surface.Ellipse(spindle.x1, spindle.y1, spindle.x2, spindle.y2);
}

void paintDisc(DrawSurface &surface, const DiscLayout &layout, const Selection &selection,
               const DiscExtras &extras)
{
    const int size = layout.size;
    for (const RingLayout &ring : layout.rings)
        DrawRing(surface, size, layout.rx, layout.ry, ring, layout.spindle, extras.guides,
                 selection.pattern);
    if (extras.guides)
        drawCentreGuides(surface, size, layout.rx, layout.ry, layout.clearX, layout.clearY);

    for (const CheckLabel &label : layout.labels) {
        surface.SetFontSize(label.points);
        surface.TextOut(label.x, label.y, label.text);
    }
    surface.SetFontSize(layout.titlePoints);
    surface.TextOut(layout.title.x, layout.title.y, layout.title.text);
    if (layout.speeds)
        surface.TextOut(layout.speeds->x, layout.speeds->y, layout.speeds->text);
    if (extras.legend)
        drawLegendLine(surface, size, layout.legendTop, layout.clearX, layout.legendPoints,
                       layout.ry, legendText(selection, layout.plan()));
}

} // namespace

RingInsets ringInsets(int ring, int unit, long double width)
{
    const Real outer = (width + kRingSpacing) * ring + kFirstInset;
    return {inset(outer, unit), inset(outer + width, unit)};
}

int titleFontPoints(int points, int dpi)
{
    const int least = std::max(points, kMinFontPoints);
    return dpi != 0 ? least * (dpi / kFontDpiStep) : least;
}

double presetRpm(int type, int ring)
{
    if (!isPreset(type))
        return 0;
    const StrobeTypeRow &row = kStrobeTypes[static_cast<std::size_t>(type)];
    return ring == 0 ? row.ring0Rpm : row.laterRingsRpm;
}

QString ringSpeedsText(const DiscPlan &plan)
{
    QStringList texts;
    for (const RingPlan &ring : plan.rings)
        texts.append(speedText(ring.achievedRpm));
    return texts.join(QStringLiteral(", "));
}

DiscFields fieldsOf(const DiscDescription &disc)
{
    DiscFields fields;
    fields.sTitle = disc.title;
    if (!disc.selection.hasType())
        return fields;
    const DiscPlan plan = planDisc(disc.selection, disc.customRpm);
    fields.sRingSpeeds = ringSpeedsText(plan);
    const RingPlan &last = plan.rings.back();
    fields.fRpm = last.rpm;
    fields.fBands = last.bands;
    fields.iGapBands = last.gapBands;
    return fields;
}

void DrawDisc(DrawSurface &surface, int size, int dpi, const DiscDescription &disc,
              const DiscExtras &extras)
{
    if (!disc.selection.hasType())
        return;
    paintDisc(surface, layOutDisc(surface, size, dpi, disc), disc.selection, extras);
}

} // namespace strobe
