#pragma once

#include <QString>
#include <QStringList>

namespace strobe {

// Texts of the strobe type list, in index order.
QStringList strobeTypeTexts();
// The mains frequencies offered, in list order, and their texts ("50 Hz").
const QList<int> &mainsFrequencies();
QString mainsText(int hz);

// "45.113 rpm": three decimals, thousands grouped, in the user's locale.
QString speedText(double rpm);

// Title of a preset type on the given mains: "45 rpm @ 50 Hz".
QString withMains(const QString &title, int hz);
// Title after a mains change: keeps everything up to the first "@" and appends the new
// mains text; a title without "@" keeps all of it.
QString titleForMains(const QString &title, int hz);

} // namespace strobe
