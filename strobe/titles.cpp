#include "titles.h"

#include <QLocale>

namespace strobe {

QStringList strobeTypeTexts()
{
    return {QStringLiteral("16.66 rpm"),
            QStringLiteral("33.3 rpm"),
            QStringLiteral("45 rpm"),
            QStringLiteral("78.26 rpm"),
            QStringLiteral("33.3 and 45 rpm"),
            QStringLiteral("Custom rpm"),
            QStringLiteral("Custom no of bands")};
}

const QList<int> &mainsFrequencies()
{
    static const QList<int> frequencies{50, 60};
    return frequencies;
}

QString mainsText(int hz)
{
    return QStringLiteral("%1 Hz").arg(hz);
}

QString speedText(double rpm)
{
    return QLocale::system().toString(rpm, 'f', 3) + QStringLiteral(" rpm");
}

QString withMains(const QString &title, int hz)
{
    return title + QStringLiteral(" @ ") + mainsText(hz);
}

QString titleForMains(const QString &title, int hz)
{
    const qsizetype at = title.indexOf(QLatin1Char('@'));
    const QString kept = at < 0 ? title : title.left(at + 1);
    return kept + QLatin1Char(' ') + mainsText(hz);
}

} // namespace strobe
