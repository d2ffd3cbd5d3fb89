#include "customentry.h"

#include "discdrawing.h"
#include "lamp.h"
#include "parsers.h"
#include "ringplan.h"
#include "titles.h"

#include <QtGlobal>
#include <algorithm>

namespace strobe {

namespace {

// Flashes a second of a lamp on the given mains.
long double flashes(int mainsHz, const Lamp &lamp)
{
    // Only the mains and the lamp are set; the other fields, the strobe type among them, keep
    // their defaults.
    Selection selection;
    selection.mainsHz = mainsHz;
    selection.lamp = lamp;
    return flashesPerSecond(selection);
}

Refusal refused(int type, Rejection rejection, const Lamp &lamp = {})
{
    return {type == CustomRpm ? QStringLiteral("rpm") : QStringLiteral("bands"),
            rejectionText(rejection, lamp)};
}

// Stops the program for any other type, because the callers treat whatever is not CustomRpm as a
// band count.
void requireCustom(int type)
{
    if (!isCustom(type))
        qFatal("custom entry asked for strobe type %d, which takes no typed value", type);
}

} // namespace

int maxCustomBands(const Lamp &lamp)
{
    return lamp.kind == LampKind::Mains ? kMaxCustomBands : kMaxOtherLampBands;
}

QString defaultCustomRpmText()
{
    return QStringLiteral("33.33333");
}

QString defaultCustomBandsText(int mainsHz, const Lamp &lamp)
{
    // The band count of 33 1/3 rpm: 60 / (100 / 3) x flashes = 1.8 x flashes.
    if (lamp.kind == LampKind::Mains)
        return QString::number(mainsHz * 18 / 5);
    // Adding 0.5 before the cast rounds to the nearest count: 120.3 flashes give 216.54, hence
    // 217.
    const long long rounded = static_cast<long long>(18 * flashes(mainsHz, lamp) / 10 + 0.5L);
    // Capped so that the default is not itself refused as too many: 600 flashes would give 1080
    // bands.
    return QString::number(std::min<long long>(rounded, kMaxOtherLampBands));
}

CustomResult customRpm(const QString &text)
{
    const std::optional<double> rpm = parseReal(text);
    if (!rpm)
        return refused(CustomRpm, Rejection::NotANumber);
    if (*rpm < kMinCustomRpm)
        return refused(CustomRpm, Rejection::BelowMinRpm);
    if (*rpm > kMaxCustomRpm)
        return refused(CustomRpm, Rejection::AboveMaxRpm);
    return CustomDisc{*rpm, text + QStringLiteral(" rpm")};
}

CustomResult customBands(const QString &text, int mainsHz, const Lamp &lamp)
{
    bool tooLarge = false;
    const std::optional<int> bands = parseInteger(text, &tooLarge);
    if (!bands)
        return refused(CustomBands, tooLarge ? Rejection::TooLarge : Rejection::NotANumber, lamp);
    // The count's own limits first, so that a refusal names the rule that was broken;
    // a negative count would show a negative speed, zero none at all.
    if (*bands < 1)
        return refused(CustomBands, Rejection::NoBands, lamp);
    if (*bands > maxCustomBands(lamp))
        return refused(CustomBands, Rejection::TooManyBands, lamp);
    const double rpm = rpmForBands(*bands, flashes(mainsHz, lamp), 1);
    if (rpm < kMinCustomRpm)
        return refused(CustomBands, Rejection::BelowMinRpm, lamp);
    return CustomDisc{rpm, speedText(rpm)};
}

QString defaultCustomText(int type, int mainsHz, const Lamp &lamp)
{
    requireCustom(type);
    return type == CustomRpm ? defaultCustomRpmText() : defaultCustomBandsText(mainsHz, lamp);
}

CustomResult customEntry(int type, const QString &text, int mainsHz, const Lamp &lamp)
{
    requireCustom(type);
    return type == CustomRpm ? customRpm(text) : customBands(text, mainsHz, lamp);
}

QString customEntryHint(int type, const Lamp &lamp)
{
    requireCustom(type);
    if (type == CustomRpm)
        return QStringLiteral("%1 to %2, with a point as the decimal separator")
            .arg(kMinCustomRpm)
            .arg(kMaxCustomRpm);
    // Under another lamp a ring of fewer than kMinRingBands is refused once entered.
    const int least = lamp.kind == LampKind::Mains ? 1 : int(kMinRingBands);
    return QStringLiteral("%1 to %2, or hexadecimal as $B4").arg(least).arg(maxCustomBands(lamp));
}

QString rejectionLine(int type, const QString &text, const Refusal &refusal, const Lamp &lamp)
{
    const QString typed = QStringLiteral("\u201c%1\u201d").arg(text);
    if (refusal.words != rejectionText(Rejection::NotANumber, lamp))
        return QStringLiteral("%1 is refused: %2").arg(typed, refusal.words);
    if (type == CustomRpm && text.contains(u','))
        return typed + QStringLiteral(" is not a number: the decimal separator is a point");
    return QStringLiteral("%1 is not a number; use %2").arg(typed, customEntryHint(type, lamp));
}

QString rejectionText(Rejection rejection, const Lamp &lamp)
{
    // There is no default case, so a compiler can warn when a new Rejection has no text; the empty
    // string at the end is for values outside the enumeration.
    switch (rejection) {
    case Rejection::NotANumber:
        return QStringLiteral("not a number");
    case Rejection::BelowMinRpm:
        return QStringLiteral("the speed is below %1 rpm").arg(kMinCustomRpm);
    case Rejection::AboveMaxRpm:
        return QStringLiteral("the speed is above %1 rpm").arg(kMaxCustomRpm);
    case Rejection::NoBands:
        return QStringLiteral("a disc needs at least one band");
    case Rejection::TooManyBands:
        return QStringLiteral("more than %1 bands").arg(maxCustomBands(lamp));
    case Rejection::TooLarge:
        return QStringLiteral("not a whole number that fits in 32 bits (at most %1 bands)")
            .arg(maxCustomBands(lamp));
    }
    return {};
}

} // namespace strobe
