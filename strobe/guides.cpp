#include "guides.h"

#include "disclayout.h"
#include "drawsurface.h"
#include "lamp.h"
#include "ringplan.h"
#include "titles.h"

#include <algorithm>
#include <cmath>

namespace strobe {

namespace {

constexpr double kCrossHalfWidthMm = 0.05;             // a fine cross: a tenth of a millimetre
constexpr double kCrossReachMm = kLargeHoleMm / 2 + 3; // past the large hole's circle

// The circle about `across` pixels wide on the disc's own centre: its box reaches as far
// from each edge of the square as from the other, which an odd difference in size would not.
void centredCircle(DrawSurface &surface, int size, int across, int down)
{
    const int left = (size - across) / 2;
    const int top = (size - down) / 2;
    surface.Ellipse(left, top, size - left, size - top);
}

QString lampName(const Selection &selection)
{
    switch (selection.lamp.kind) {
    case LampKind::Led:
        return QStringLiteral("LED lamp");
    case LampKind::FixedRate:
        return QStringLiteral("Strobe");
    case LampKind::Mains:
        break;
    }
    return QStringLiteral("Mains lamp");
}

QString bandsText(const RingPlan &ring)
{
    // An exact count computed as 215.99999999999997 is still 216.
    const double whole = std::round(ring.bands);
    QString text = std::abs(ring.bands - whole) < 1e-6 ? QString::number(whole, 'f', 0)
                                                       : QString::number(ring.bands, 'f', 2);
    text += QStringLiteral(" bands");
    if (ring.pitches > 1)
        text += QStringLiteral(", %1 a flash").arg(ring.pitches);
    return text;
}

} // namespace

QString legendText(const Selection &selection, const DiscPlan &plan)
{
    QStringList rings;
    for (const RingPlan &ring : plan.rings)
        rings.append(bandsText(ring) + QStringLiteral(": ") + speedText(standingRpm(ring)));
    return QStringLiteral("%1, %2 flashes/s; %3")
        .arg(lampName(selection), rateText(flashesPerSecond(selection)),
             rings.join(QStringLiteral(", ")));
}

int pixelsCovering(double millimetres, int pixelsPerInch)
{
    // A hair under the whole number still counts as it, against rounding in the division.
    return static_cast<int>(std::ceil(millimetres * pixelsPerInch / kMillimetresPerInch - 1e-9));
}

int pixelsNearest(double millimetres, int pixelsPerInch)
{
    return static_cast<int>(std::lround(millimetres * pixelsPerInch / kMillimetresPerInch));
}

void drawCuttingRim(DrawSurface &surface, int size, int rx, int ry)
{
    const int wx = std::max(1, pixelsCovering(kCuttingRimMm, rx));
    const int wy = std::max(1, pixelsCovering(kCuttingRimMm, ry));
    surface.SetPenColour(Colour::Black);
    surface.SetBrushColour(Colour::Black);
    surface.Ellipse(0, 0, size, size);
    surface.SetPenColour(Colour::White);
    surface.SetBrushColour(Colour::White);
    surface.Ellipse(wx, wy, size - wx, size - wy);
    surface.SetPenColour(Colour::Black);
}

void drawCentreGuides(DrawSurface &surface, int size, int rx, int ry, int clearX, int clearY)
{
    surface.SetPenColour(Colour::Black);
    surface.SetBrushColour(Colour::White);
    const int across = pixelsNearest(kLargeHoleMm, rx);
    const int down = pixelsNearest(kLargeHoleMm, ry);
    if (across / 2 < clearX && down / 2 < clearY)
        centredCircle(surface, size, across, down);
    // The one hole line, drawn again over the large hole's white.
    const Box spindle = holeLine(size, rx, ry);
    surface.Ellipse(spindle.x1, spindle.y1, spindle.x2, spindle.y2);

    // The cross: bars of an even width centred on the middle of the square, so that its
    // centre lies exactly on the disc's.
    const int c = size / 2;
    const int hx = std::max(1, pixelsNearest(kCrossHalfWidthMm, rx));
    const int hy = std::max(1, pixelsNearest(kCrossHalfWidthMm, ry));
    const int reachX = std::min(pixelsNearest(kCrossReachMm, rx), clearX - hx);
    const int reachY = std::min(pixelsNearest(kCrossReachMm, ry), clearY - hy);
    if (reachX <= hx || reachY <= hy)
        return;
    surface.SetBrushColour(Colour::Black);
    surface.FillRect(c - reachX, c - hy, c + reachX, c + hy);
    surface.FillRect(c - hx, c - reachY, c + hx, c + reachY);
    surface.SetBrushColour(Colour::White);
}

int legendLinePoints(DrawSurface &surface, int size, int top, int clear, int points,
                     int pixelsPerInch, const QString &text)
{
    const int before = surface.FontSize();
    const int middle = size / 2;
    surface.SetFontSize(points);
    // The chord of the white centre at the line's lower edge, less a margin at each end.
    const auto room = [&] {
        const double down = top + surface.TextHeight(text) - middle;
        const double half = down < clear ? std::sqrt(double(clear) * clear - down * down) : 0;
        return 2 * half * 0.95;
    };
    while (points > 1 && surface.TextWidth(text) > room())
        surface.SetFontSize(--points);
    // The font's size on the disc: its points at the surface's text resolution, in pixels of
    // the disc at its own.
    constexpr double kPointsPerInch = 72;
    const double fontMm =
        points / kPointsPerInch * surface.PixelsPerInchY() / pixelsPerInch * kMillimetresPerInch;
    if (fontMm < kMinLegendFontMm)
        points = 0;
    surface.SetFontSize(before);
    return points;
}

void drawLegendLine(DrawSurface &surface, int size, int top, int clear, int points,
                    int pixelsPerInch, const QString &text)
{
    points = legendLinePoints(surface, size, top, clear, points, pixelsPerInch, text);
    if (points == 0)
        return;
    const int before = surface.FontSize();
    surface.SetFontSize(points);
    surface.TextOut((size - surface.TextWidth(text)) / 2, top, text);
    surface.SetFontSize(before);
}

} // namespace strobe
