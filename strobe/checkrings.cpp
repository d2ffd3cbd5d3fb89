#include "checkrings.h"

#include "discgeometry.h"
#include "disclayout.h"
#include "drawsurface.h"
#include "lamp.h"
#include "parsers.h"
#include "strobedisc.h"
#include "titles.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace strobe {

namespace {

using Real = long double;

constexpr Real kPi = std::numbers::pi_v<Real>;
constexpr int kSparePitches = 1; // a gap holds its label and one pitch more
// A list's deviations are whole hundredths of a percent, as their labels show them.
constexpr double kHundredths = 100;
constexpr double kDecimalsTolerance = 1e-9;

int resolution(DrawSurface &surface, int dpi, bool vertical)
{
    if (dpi != 0)
        return dpi;
    return vertical ? surface.PixelsPerInchY() : surface.PixelsPerInchX();
}

// The largest size, from the title's down, at which `text` is no taller than `height`.
int fittingPoints(DrawSurface &surface, const QString &text, int titlePoints, int height)
{
    int points = titlePoints;
    surface.SetFontSize(points);
    int tall = surface.TextHeight(text);
    if (tall > height && tall > 0) {
        points = std::max(1, points * height / tall); // near the answer at once
        surface.SetFontSize(points);
        tall = surface.TextHeight(text);
    }
    while (tall > height && points > 1) {
        surface.SetFontSize(--points);
        tall = surface.TextHeight(text);
    }
    return points;
}

} // namespace

QString defaultCheckListText()
{
    return QStringLiteral("-1, -0.5, 0, +0.5, +1");
}

QString checkListText(const std::vector<double> &deviations)
{
    QStringList parts;
    for (const double d : deviations)
        parts.append((d > 0 ? QStringLiteral("+") : QString()) + QString::number(d, 'g', 6));
    return parts.join(QStringLiteral(", "));
}

std::variant<std::vector<double>, QString> parseCheckList(QStringView text)
{
    std::vector<double> deviations;
    if (text.trimmed().isEmpty())
        return QStringLiteral("the list is empty: give at least one deviation");
    for (const QStringView item : text.split(u',')) {
        const QStringView typed = item.trimmed();
        const QString shown = QLatin1Char('"') + typed.toString() + QLatin1Char('"');
        if (typed.isEmpty())
            return QStringLiteral("an empty place between commas");
        const std::optional<double> value = parseReal(typed);
        if (!value)
            return QStringLiteral("%1 is not a number").arg(shown);
        if (!(std::abs(*value) <= kMaxCheckDeviation))
            return QStringLiteral("%1 lies outside -%2 to +%2").arg(shown).arg(kMaxCheckDeviation);
        const double hundredths = *value * kHundredths;
        if (std::abs(hundredths - std::round(hundredths)) > kDecimalsTolerance)
            return QStringLiteral("%1 has more than two decimals").arg(shown);
        // The deviation its label shows, so that two that label alike are one; -0 is 0.
        const double whole = std::round(hundredths);
        const double d = whole == 0 ? 0.0 : whole / kHundredths;
        if (std::find(deviations.begin(), deviations.end(), d) != deviations.end())
            return QStringLiteral("%1 is given twice").arg(shown);
        deviations.push_back(d);
    }
    return deviations;
}

QString checkListHint()
{
    return QStringLiteral("Percent from -%1 to +%1, separated by commas, with a point as the "
                          "decimal separator")
        .arg(kMaxCheckDeviation);
}

const std::vector<double> &checkRingsOf(const Selection &selection)
{
    static const std::vector<double> none;
    return offersCheckRings(selection.type) ? selection.checkRings : none;
}

QString checkLabel(double deviation)
{
    const double hundredths = std::round(deviation * kHundredths);
    if (hundredths == 0)
        return QStringLiteral("0.00 %");
    return (hundredths > 0 ? QStringLiteral("+") : QString()) +
           QString::number(hundredths / kHundredths, 'f', 2) + QStringLiteral(" %");
}

RingPlan planCheckRing(const Selection &selection, double customRpm, int ring, double deviation)
{
    const Real f = flashesPerSecond(selection);
    RingPlan plan;
    plan.ring = ring;
    plan.flashes = static_cast<double>(f);
    plan.rpm = isPreset(selection.type) ? presetRpm(selection.type, 0) : customRpm;
    plan.checkDeviation = deviation;
    if (!(plan.rpm > 0) || !(f > 0))
        return plan;
    const Real standing = Real(plan.rpm) * (1 + Real(deviation) / 100);
    plan.exactBands = static_cast<double>(60 * f / standing);
    plan.bands = plan.exactBands;
    plan.achievedRpm = standingRpm(plan.bands, plan.flashes, 1);
    plan.wedges = 0; // until its gap is known
    return plan;
}

void applyCheckGap(RingPlan &plan, int pitches)
{
    // Wedge i covers pitches i to i + 1/2 from the bottom; the gap covers -g/2 to +g/2.
    const Real half = Real(pitches) / 2;
    const auto first = static_cast<std::int64_t>(std::ceil(half));
    const auto last = static_cast<std::int64_t>(std::floor(Real(plan.bands) - half - 0.5L));
    plan.gapBands = pitches;
    plan.firstWedge = first;
    plan.wedges = std::max<std::int64_t>(0, last - first + 1);
}

std::vector<CheckLabel> layOutCheckRings(DrawSurface &surface, int size, int dpi, DiscPlan &plan)
{
    std::vector<CheckLabel> labels;
    if (std::none_of(plan.rings.begin(), plan.rings.end(),
                     [](const RingPlan &ring) { return ring.checkDeviation.has_value(); }))
        return labels; // nothing to measure: the surface is left alone
    const int ux = resolution(surface, dpi, false) / kUnitsPerInch;
    const int uy = resolution(surface, dpi, true) / kUnitsPerInch;
    const int before = surface.FontSize();
    const int titlePoints = titleFontPoints(before, dpi);
    for (RingPlan &ring : plan.rings) {
        if (!ring.checkDeviation || !(ring.bands > 0))
            continue;
        const RingInsets x = ringInsets(ring.ring, ux);
        const RingInsets y = ringInsets(ring.ring, uy);
        const int band = y.inner - y.outer;
        CheckLabel label{checkLabel(*ring.checkDeviation)};
        label.points = fittingPoints(surface, label.text, titlePoints, band);
        const int width = surface.TextWidth(label.text);
        const int height = surface.TextHeight(label.text);

        const Real innerRadius = (Real(size) - 2 * x.inner) / 2;
        const Real pitch = 2 * kPi * innerRadius / ring.bands;
        const int held = pitch > 0 ? static_cast<int>(std::ceil(width / pitch)) : 0;
        applyCheckGap(ring, held + kSparePitches);

        label.x = (size - width) / 2;
        label.y = size - y.inner + (band - height) / 2;
        labels.push_back(label);
    }
    surface.SetFontSize(before);
    return labels;
}

int checkRingsThatFit(DrawSurface &surface, int size, int dpi, const DiscDescription &disc)
{
    const std::vector<double> &asked = checkRingsOf(disc.selection);
    if (!offersCheckRings(disc.selection.type))
        return 0;
    // The disc with its first `count` rings. Without the speeds line only the title binds,
    // so rings past those asked for are counted too, as more of the last one.
    DiscDescription fewer = disc;
    for (int count = 1;; ++count) {
        if (disc.selection.dualRing && count > int(asked.size()))
            return count - 1;
        std::vector<double> &rings = fewer.selection.checkRings;
        rings.assign(asked.begin(), asked.begin() + std::min<std::ptrdiff_t>(count, asked.size()));
        rings.resize(std::size_t(count), asked.empty() ? 0.0 : asked.back());
        if (!centreHolds(layOutDisc(surface, size, dpi, fewer)))
            return count - 1;
    }
}

QString checkRingsRefusal(DrawSurface &surface, int size, int dpi, const DiscDescription &disc,
                          const QString &where)
{
    const auto asked = static_cast<int>(checkRingsOf(disc.selection).size());
    if (asked == 0 || centreHolds(layOutDisc(surface, size, dpi, disc)))
        return {};
    const int fit = checkRingsThatFit(surface, size, dpi, disc);
    const QString with = disc.selection.dualRing
                             ? QStringLiteral("the title \u201c%1\u201d and the speeds line")
                             : QStringLiteral("the title \u201c%1\u201d");
    if (fit == 0)
        return QStringLiteral("No speed-check ring fits %1 with %2")
            .arg(where, with.arg(disc.title));
    return QStringLiteral("%1 speed-check rings do not fit %2 with %3: at most %4 do")
        .arg(asked)
        .arg(where, with.arg(disc.title))
        .arg(fit);
}

} // namespace strobe
