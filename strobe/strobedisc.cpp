#include "strobedisc.h"

#include "drawsurface.h"
#include "titles.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace strobe {

namespace {

// Real arithmetic runs in long double (80-bit on x86-64); results are stored as double and
// every conversion to an integer truncates toward zero.
using Real = long double;

constexpr Real kPi = std::numbers::pi_v<Real>;
constexpr int kFirstInset = 1;    // outer edge of ring 0, in units of 1/8 inch
constexpr int kBandWidth = 2;     // width of a ring, in units
constexpr Real kRingPitch = 2.5L; // from one ring's outer edge to the next one's
constexpr Real kSpindleInch = 0.2815L;
constexpr int kMinFontPoints = 10;
constexpr int kFontDpiStep = 75; // font factor for a fixed resolution: Trunc(dpi / 75)
constexpr int kTitleLines = 3;   // title and speeds line stand three text heights off centre

std::int64_t truncInt(Real value)
{
    return static_cast<std::int64_t>(value);
}

int inset(Real unitsFromEdge, int unit)
{
    return static_cast<int>(truncInt(unitsFromEdge * unit));
}

} // namespace

double presetRpm(int type, int ring)
{
    switch (type) {
    case Rpm16:
        return static_cast<double>(50.0L / 3);
    case Rpm33:
        return static_cast<double>(100.0L / 3);
    case Rpm45:
        return 45;
    case Rpm78:
        return 78.26;
    case Rpm33And45:
        return ring == 0 ? presetRpm(Rpm33, 0) : presetRpm(Rpm45, 0);
    default:
        return 0;
    }
}

double rpmForBands(long long bands, int mainsHz)
{
    return static_cast<double>(Real(60) / (static_cast<Real>(bands) / 2 / mainsHz));
}

void StrobeDisc::CalcBands(const Selection &selection, int ring)
{
    const Real f = selection.mainsHz;
    if (selection.type >= Rpm16 && selection.type <= Rpm33And45)
        fRpm = presetRpm(selection.type, ring);

    fBands = static_cast<double>(Real(60) / fRpm * 2 * f);
    const std::int64_t n = truncInt(fBands + 0.5L);
    const Real achieved = Real(60) / (static_cast<Real>(n) / 2 / f); // not rounded to double
    // The two offsets differ on purpose: they decide which near-misses count as exact.
    const std::int64_t a = truncInt(achieved * 1000 + 0.05L);
    const std::int64_t b = truncInt(1000 * static_cast<Real>(fRpm) + 0.0005L);
    if (a == b) {
        iGapBands = 0;
    } else {
        iGapBands = 2;
        if (selection.dualRing)
            fBands = static_cast<double>(truncInt(fBands));
    }
}

void StrobeDisc::DrawRing(DrawSurface &surface, int size, int dpi, const Selection &selection,
                          int ring, bool extra)
{
    const Real f = selection.mainsHz;
    CalcBands(selection, ring);
    if (extra)
        fBands = fBands + 1;

    const int rx = dpi != 0 ? dpi : surface.PixelsPerInchX();
    const int ry = dpi != 0 ? dpi : surface.PixelsPerInchY();
    const int ux = rx / 8;
    const int uy = ry / 8;

    // A white disc with a black rim over whatever was drawn before.
    if (ring == 0) {
        surface.Ellipse(0, 0, size, size);
        if (m_cuttingRim)
            drawCuttingRim(surface, size, rx, ry);
    }

    surface.SetBrushColour(Colour::Black);
    surface.SetPenColour(Colour::White);
    std::int64_t count = truncInt(fBands + 0.5L);
    if (!selection.dualRing)
        count -= iGapBands;

    const int c = size / 2;
    const Real outer = kRingPitch * ring + kFirstInset;
    const int ox = inset(outer, ux);
    const int oy = inset(outer, uy);
    // Direction of angle t: (c + sin t * size, c + cos t * size), 0 straight down.
    const auto dirX = [&](Real t) { return c + static_cast<int>(truncInt(std::sin(t) * size)); };
    const auto dirY = [&](Real t) { return c + static_cast<int>(truncInt(std::cos(t) * size)); };
    for (std::int64_t i = 1; i <= count; ++i) {
        const Real j = 2 * static_cast<Real>(i);
        const Real from = kPi * j / fBands;
        const Real to = kPi * (j + 1) / fBands;
        surface.Pie(ox, oy, size - ox, size - oy, dirX(from), dirY(from), dirX(to), dirY(to));
    }

    // Blank the inner part of the wedges, leaving a band two units wide.
    surface.SetBrushColour(Colour::White);
    const Real inner = outer + kBandWidth;
    const int ix = inset(inner, ux);
    const int iy = inset(inner, uy);
    surface.Ellipse(ix, iy, size - ix, size - iy);

    surface.SetPenColour(Colour::Black);
    const int h = static_cast<int>(truncInt(rx * kSpindleInch));
    const int v = static_cast<int>(truncInt(ry * kSpindleInch));
    surface.Ellipse((size - h) / 2, (size - v) / 2, (size + h) / 2, (size + v) / 2);

    const QString shown = speedText(
        static_cast<double>(Real(60) / (static_cast<Real>(truncInt(fBands + 0.5L)) / 2 / f)));
    sRingSpeeds = sRingSpeeds.isEmpty() ? shown : sRingSpeeds + QStringLiteral(", ") + shown;
}

void StrobeDisc::DrawDisc(DrawSurface &surface, int size, int dpi, const Selection &selection,
                          const DiscExtras &extras)
{
    if (!selection.hasType())
        return;

    sRingSpeeds.clear();
    m_cuttingRim = extras.guides;
    DrawRing(surface, size, dpi, selection, 0, false);
    int k = 1;
    if (iGapBands != 0 && selection.dualRing)
        DrawRing(surface, size, dpi, selection, k++, true);
    if (selection.type == Rpm33And45) {
        DrawRing(surface, size, dpi, selection, k++, false);
        if (iGapBands != 0 && selection.dualRing)
            DrawRing(surface, size, dpi, selection, k++, true);
    }
    m_cuttingRim = false;
    if (extras.guides) {
        const int rx = dpi != 0 ? dpi : surface.PixelsPerInchX();
        const int ry = dpi != 0 ? dpi : surface.PixelsPerInchY();
        const Real inner = kRingPitch * (k - 1) + kFirstInset + kBandWidth;
        drawCentreGuides(surface, size, rx, ry, size / 2 - inset(inner, rx / 8),
                         size / 2 - inset(inner, ry / 8));
    }

    if (surface.FontSize() < kMinFontPoints)
        surface.SetFontSize(kMinFontPoints);
    if (dpi != 0)
        surface.SetFontSize(surface.FontSize() * (dpi / kFontDpiStep));

    const int middle = size / 2;
    surface.TextOut((size - surface.TextWidth(sTitle)) / 2,
                    middle - kTitleLines * surface.TextHeight(sTitle), sTitle);
    if (selection.dualRing)
        surface.TextOut((size - surface.TextWidth(sRingSpeeds)) / 2,
                        middle + kTitleLines * surface.TextHeight(sRingSpeeds), sRingSpeeds);
}

} // namespace strobe
