/*
 * Works out how often the chosen lamp flashes, reads and writes such rates as text, and words the
 * warning for fine rings. The flash rate feeds the ring planning, whose finished plan comes back
 * here with the same selection. The warning needs both, because asking for fine rings does not
 * mean that one is drawn.
 */
#include "lamp.h"

#include "parsers.h"
#include "ringplan.h"

#include <QLocale>
#include <algorithm>

namespace strobe {

long double flashesPerSecond(const Selection &selection)
{
    switch (selection.lamp.kind) {
    case LampKind::Mains:
        return 2.0L * selection.mainsHz;
    case LampKind::Led:
        return selection.mainsHz;
    case LampKind::FixedRate:
        return selection.lamp.rate;
    }
    // Reached when no case matches; planRing draws nothing for a rate that is not above zero.
    return 0;
}

std::optional<double> parseFlashRate(QStringView text)
{
    const std::optional<double> rate = parseReal(text);
    if (!rate || *rate < kMinFlashRate || *rate > kMaxFlashRate)
        return std::nullopt;
    return rate;
}

QString rateText(long double value)
{
    // Formatted without a locale for ASCII digits, then given the user's decimal separator.
    QString text = QString::number(static_cast<double>(value), 'f', 3);
    // Three decimals are always written, so the point stops this loop: "100.000" becomes "100."
    // and then "100", keeping its whole zeros.
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text.replace(QLatin1Char('.'), QLocale::system().decimalPoint());
}

QString fineRingsWarning(const Selection &selection, const DiscPlan &plan)
{
    if (!selection.fineRings || selection.lamp.kind == LampKind::FixedRate ||
        std::none_of(plan.rings.begin(), plan.rings.end(),
                     [](const RingPlan &ring) { return ring.pitches > 1; }))
        return {};
    const QString lamp = selection.lamp.kind == LampKind::Led
                             ? QStringLiteral("an LED lamp lit for half of each cycle")
                             : QStringLiteral("the mains lamp");
    return QStringLiteral("Fine rings blur to an even grey under %1: they need the short "
                          "flashes of a strobe at a fixed rate")
        .arg(lamp);
}

} // namespace strobe
