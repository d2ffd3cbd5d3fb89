#include "strobedisc.h"

#include "checkrings.h"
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
constexpr int kUnitsPerInch = 8;  // distances are measured in eighths of an inch
constexpr int kFirstInset = 1;    // outer edge of ring 0, in units
constexpr int kBandWidth = 2;     // width of a ring, in units
constexpr Real kRingPitch = 2.5L; // from one ring's outer edge to the next one's
constexpr Real kSpindleInch = 0.2815L;
constexpr int kMinFontPoints = 10;
constexpr int kFontDpiStep = 75; // font factor for a fixed resolution: Trunc(dpi / 75)
constexpr int kTitleLines = 3;   // title and speeds line stand three text heights off centre
constexpr int kLegendTenths = 6; // legend text, in tenths of the title's size

std::int64_t truncInt(Real value)
{
    return static_cast<std::int64_t>(value);
}

int inset(Real unitsFromEdge, int unit)
{
    return static_cast<int>(truncInt(unitsFromEdge * unit));
}

// One ring as planned; ring 0 first paints a white disc with a black rim over whatever was
// drawn before, and then, when asked, the wide cutting rim. Leaves the surface with a black
// pen and a white brush.
void paintRing(DrawSurface &surface, int size, int dpi, const RingPlan &plan,
               bool cuttingRim = false)
{
    const int rx = dpi != 0 ? dpi : surface.PixelsPerInchX();
    const int ry = dpi != 0 ? dpi : surface.PixelsPerInchY();
    const RingInsets x = ringInsets(plan.ring, rx / kUnitsPerInch);
    const RingInsets y = ringInsets(plan.ring, ry / kUnitsPerInch);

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
    for (std::int64_t i = plan.firstWedge; i < plan.firstWedge + plan.wedges; ++i) {
        const Real j = 2 * static_cast<Real>(i);
        const Real from = kPi * j / plan.bands;
        const Real to = kPi * (j + 1) / plan.bands;
        surface.Pie(x.outer, y.outer, size - x.outer, size - y.outer, dirX(from), dirY(from),
                    dirX(to), dirY(to));
    }

    // Blank the inner part of the wedges, leaving a band two units wide.
    surface.SetBrushColour(Colour::White);
    surface.Ellipse(x.inner, y.inner, size - x.inner, size - y.inner);

    surface.SetPenColour(Colour::Black);
    const int h = static_cast<int>(truncInt(rx * kSpindleInch));
    const int v = static_cast<int>(truncInt(ry * kSpindleInch));
    surface.Ellipse((size - h) / 2, (size - v) / 2, (size + h) / 2, (size + v) / 2);
}

void paintDisc(DrawSurface &surface, int size, int dpi, DiscPlan plan, const QString &title,
               const QString &ringSpeeds, const Selection &selection, const DiscExtras &extras)
{
    const std::vector<CheckLabel> labels = layOutCheckRings(surface, size, dpi, plan);
    for (const RingPlan &ring : plan.rings)
        paintRing(surface, size, dpi, ring, extras.guides);

    // Half the white centre inside the innermost ring, across or down, at a resolution.
    const auto clear = [&](int resolution) {
        return size / 2 - ringInsets(plan.rings.back().ring, resolution / kUnitsPerInch).inner;
    };
    const auto resolutionX = [&] { return dpi != 0 ? dpi : surface.PixelsPerInchX(); };
    if (extras.guides) {
        const int ry = dpi != 0 ? dpi : surface.PixelsPerInchY();
        drawCentreGuides(surface, size, resolutionX(), ry, clear(resolutionX()), clear(ry));
    }

    if (surface.FontSize() < kMinFontPoints)
        surface.SetFontSize(kMinFontPoints);
    if (dpi != 0)
        surface.SetFontSize(surface.FontSize() * (dpi / kFontDpiStep));
    if (!labels.empty()) {
        const int titlePoints = surface.FontSize();
        for (const CheckLabel &label : labels) {
            surface.SetFontSize(label.points);
            surface.TextOut(label.x, label.y, label.text);
        }
        surface.SetFontSize(titlePoints);
    }

    const int middle = size / 2;
    surface.TextOut((size - surface.TextWidth(title)) / 2,
                    middle - kTitleLines * surface.TextHeight(title), title);
    if (selection.dualRing)
        surface.TextOut((size - surface.TextWidth(ringSpeeds)) / 2,
                        middle + kTitleLines * surface.TextHeight(ringSpeeds), ringSpeeds);
    if (extras.legend) {
        // Half a line below where the speeds line is or would be.
        const int line = surface.TextHeight(ringSpeeds);
        drawLegendLine(surface, size, middle + (kTitleLines + 1) * line + line / 2,
                       clear(resolutionX()), std::max(1, surface.FontSize() * kLegendTenths / 10),
                       legendText(selection, plan));
    }
}

} // namespace

RingInsets ringInsets(int ring, int unit)
{
    const Real outer = kRingPitch * ring + kFirstInset;
    return {inset(outer, unit), inset(outer + kBandWidth, unit)};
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

void StrobeDisc::take(const RingPlan &plan)
{
    fRpm = plan.rpm;
    fBands = plan.bands;
    iGapBands = plan.gapBands;
}

void StrobeDisc::CalcBands(const Selection &selection, int ring)
{
    take(planRing(selection, fRpm, ring));
}

void StrobeDisc::DrawRing(DrawSurface &surface, int size, int dpi, const Selection &selection,
                          int ring, bool extra)
{
    const RingPlan plan = planRing(selection, fRpm, ring, extra);
    take(plan);
    paintRing(surface, size, dpi, plan);
    const QString shown = speedText(plan.achievedRpm);
    sRingSpeeds = sRingSpeeds.isEmpty() ? shown : sRingSpeeds + QStringLiteral(", ") + shown;
}

void StrobeDisc::DrawDisc(DrawSurface &surface, int size, int dpi, const Selection &selection,
                          const DiscExtras &extras)
{
    if (!selection.hasType())
        return;
    const DiscPlan plan = planDisc(selection, fRpm);
    sRingSpeeds = ringSpeedsText(plan);
    take(plan.rings.back());
    paintDisc(surface, size, dpi, plan, sTitle, sRingSpeeds, selection, extras);
}

DiscDescription StrobeDisc::description(const Selection &selection) const
{
    return {selection, fRpm, sTitle};
}

StrobeDisc fieldsOf(const DiscDescription &disc)
{
    StrobeDisc fields;
    fields.sTitle = disc.title;
    if (!disc.selection.hasType())
        return fields;
    const DiscPlan plan = planDisc(disc.selection, disc.customRpm);
    fields.sRingSpeeds = ringSpeedsText(plan);
    fields.take(plan.rings.back());
    return fields;
}

void drawDisc(DrawSurface &surface, int size, int dpi, const DiscDescription &disc,
              const DiscExtras &extras)
{
    if (!disc.selection.hasType())
        return;
    const DiscPlan plan = planDisc(disc.selection, disc.customRpm);
    paintDisc(surface, size, dpi, plan, disc.title, ringSpeedsText(plan), disc.selection, extras);
}

} // namespace strobe
