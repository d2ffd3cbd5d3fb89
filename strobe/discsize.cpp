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
    // A hair is added before truncating so that 7in, kept as 177.79999999999998 mm, still
    // comes to 7 x dpi pixels.
    constexpr long double kHair = 1e-9L;
    return static_cast<int>(static_cast<long double>(millimetres) / kMillimetresPerInch * dpi +
                            kHair);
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
