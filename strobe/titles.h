#pragma once

#include "selection.h"

#include <QString>
#include <QStringList>

namespace strobe {

struct RingPlan;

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

// The lamp choices, in the order of LampKind, and the fine-ring option, as a menu shows them.
QStringList lampChoiceTexts();
QString fineRingsText();

// What a title names after its " @ ": the mains text ("50 Hz") for the mains lamp, else the
// flash rate ("300 flashes/s").
QString lampText(const Selection &selection);
// withMains and titleForMains for the selection's lamp.
QString withLamp(const QString &title, const Selection &selection);
QString titleForLamp(const QString &title, const Selection &selection);

// The disc's title for what its type names: "Several speeds" with the lamp for several
// speeds, "33.3 rpm lamp test" for lamp test rings, which are for every lamp, else the type's
// title with the lamp.
QString discTitle(const QString &typeTitle, const Selection &selection);

// The disc of a selection whose type names `typeTitle`, titled by discTitle; with no type
// selected the title is `typeTitle` alone.
DiscDescription describe(const Selection &selection, double customRpm, const QString &typeTitle);

// Why a ring cannot be drawn under its lamp: "16.66 rpm at 300 flashes/s needs 1080 bands;
// at most 1000 can be drawn". `title` names a custom speed.
QString outOfRangeText(const RingPlan &ring, const Selection &selection, const QString &title);

} // namespace strobe
