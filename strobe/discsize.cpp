#include "discsize.h"

#include "guides.h"
#include "parsers.h"

#include <cmath>

namespace strobe {

std::optional<double> parseDiameter(QStringView text)
{
    QStringView number = text.trimmed();
    double factor = 1;
    if (number.endsWith(u"mm", Qt::CaseInsensitive)) {
        number.chop(2);
    } else if (number.endsWith(u"in", Qt::CaseInsensitive)) {
        number.chop(2);
        factor = kMillimetresPerInch;
    }
    // parseReal takes blanks before the number only.
    while (!number.isEmpty() && (number.back() == u' ' || number.back() == u'\t'))
        number.chop(1);
    const std::optional<double> value = parseReal(number);
    if (!value || !(*value > 0) || !std::isfinite(*value * factor))
        return std::nullopt;
    return *value * factor;
}

int pixelsForDiameter(double millimetres, int dpi)
{
    // Rounded: the disc drawn is then the nearest to its true size that whole pixels give.
    return static_cast<int>(
        std::llround(static_cast<long double>(millimetres) / kMillimetresPerInch * dpi));
}

QString diameterText(double millimetres)
{
    QString text = QString::number(millimetres, 'f', 2);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text + QStringLiteral(" mm");
}

} // namespace strobe
