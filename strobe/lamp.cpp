#include "lamp.h"

#include "parsers.h"

#include <QLocale>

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
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text.replace(QLatin1Char('.'), QLocale::system().decimalPoint());
}

} // namespace strobe
