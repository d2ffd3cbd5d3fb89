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

// A list's deviations are whole hundredths of a percent, as their labels show them.
constexpr double kHundredths = 100;
// Decimal fractions are inexact in binary: 0.29 * 100 comes out just under 29, and an exact
// comparison would refuse it.
constexpr double kDecimalsTolerance = 1e-9;

} // namespace

QString defaultCheckListText()
{
    return QStringLiteral("-1, -0.5, 0, +0.5, +1");
}

QString checkListText(const std::vector<double> &deviations)
{
    QStringList parts;
    // Six significant digits are enough: an accepted value has at most four, as in 9.75 or 10.
    for (const double d : deviations)
        parts.append((d > 0 ? QStringLiteral("+") : QString()) + QString::number(d, 'g', 6));
    return parts.join(QStringLiteral(", "));
}

std::variant<std::vector<double>, QString> parseCheckList(QStringView text)
{
    std::vector<double> deviations;
    if (text.trimmed().isEmpty())
        return QStringLiteral("the list is empty: give at least one deviation");
    if (QString tooMany = listLengthRefusal(text, QStringLiteral("deviations")); !tooMany.isEmpty())
        return tooMany;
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
    // Static, since the function returns a reference that must outlive the call.
    static const std::vector<double> none;
    return offersCheckRings(selection.type) ? selection.checkRings : none;
}

QString checkLabel(double deviation)
{
    // Rounding comes before the choice of sign, so -0.004 gives "0.00 %" and not "-0.00 %".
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
    plan.label = checkLabel(deviation);
    if (!(plan.rpm > 0) || !(f > 0))
        return plan;
    const Real standing = Real(plan.rpm) * (1 + Real(deviation) / 100);
    // The count stays fractional: at 100 flashes a second and 33 1/3 rpm, +1 % gives 6000 / 33.667
    // = 178.22 bands, against 180 for 0 %.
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
    // With 178.22 bands and a gap of 5 pitches, half is 2.5: the first wedge is 3 and the last is
    // floor(175.22) = 175, which leaves 173. The extra 0.5 taken off is the wedge's own width, so
    // that its end also stays clear of the gap.
    const auto first = static_cast<std::int64_t>(std::ceil(half));
    const auto last = static_cast<std::int64_t>(std::floor(Real(plan.bands) - half - 0.5L));
    plan.gapBands = pitches;
    plan.firstWedge = first;
    // A gap as wide as the ring puts last before first; the count is then zero, not negative.
    plan.wedges = std::max<std::int64_t>(0, last - first + 1);
}

} // namespace strobe
