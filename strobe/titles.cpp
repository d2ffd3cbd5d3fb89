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
    // The locale's separators, with the ASCII digits every target's font shows the same way.
    const QLocale locale = QLocale::system();
    QString text = locale.toString(rpm, 'f', 3);
    for (int digit = 0; digit <= 9; ++digit) {
        const QString native = locale.toString(digit);
        if (native.size() == 1 || native.size() == 2) // one code point, maybe a surrogate pair
            text.replace(native, QString(QLatin1Char(char('0' + digit))));
    }
    return text + QStringLiteral(" rpm");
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
