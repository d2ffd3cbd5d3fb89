#include "customentry.h"

#include "parsers.h"
#include "selection.h"
#include "strobedisc.h"
#include "titles.h"

namespace strobe {

QString defaultCustomRpmText()
{
    return QStringLiteral("33.33333");
}

QString defaultCustomBandsText(int mainsHz)
{
    // The band count of 33 1/3 rpm: 2 * f * 60 / (100 / 3).
    return QString::number(mainsHz * 18 / 5);
}

CustomResult customRpm(const QString &text)
{
    const std::optional<double> rpm = parseReal(text);
    if (!rpm)
        return Rejection::NotANumber;
    if (*rpm < kMinCustomRpm)
        return Rejection::BelowMinRpm;
    if (*rpm > kMaxCustomRpm)
        return Rejection::AboveMaxRpm;
    return CustomDisc{*rpm, text + QStringLiteral(" rpm")};
}

CustomResult customBands(const QString &text, int mainsHz)
{
    bool tooLarge = false;
    const std::optional<int> bands = parseInteger(text, &tooLarge);
    if (!bands)
        return tooLarge ? Rejection::TooLarge : Rejection::NotANumber;
    // The count's own limits first, so that a refusal names the rule that was broken;
    // a negative count would show a negative speed, zero none at all.
    if (*bands < 1)
        return Rejection::NoBands;
    if (*bands > kMaxCustomBands)
        return Rejection::TooManyBands;
    const double rpm = rpmForBands(*bands, mainsHz);
    if (rpm < kMinCustomRpm)
        return Rejection::BelowMinRpm;
    return CustomDisc{rpm, speedText(rpm)};
}

QString defaultCustomText(int type, int mainsHz)
{
    return type == CustomRpm ? defaultCustomRpmText() : defaultCustomBandsText(mainsHz);
}

CustomResult customEntry(int type, const QString &text, int mainsHz)
{
    return type == CustomRpm ? customRpm(text) : customBands(text, mainsHz);
}

QString rejectionText(Rejection rejection)
{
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
        return QStringLiteral("more than %1 bands").arg(kMaxCustomBands);
    case Rejection::TooLarge:
        return QStringLiteral("not a whole number that fits in 32 bits (at most %1 bands)")
            .arg(kMaxCustomBands);
    }
    return {};
}

} // namespace strobe
