#pragma once

#include "refusal.h"
#include "selection.h"

#include <QString>

namespace strobe {

// Why a typed custom value was refused.
enum class Rejection {
    NotANumber,   // the text does not parse
    BelowMinRpm,  // slower than kMinCustomRpm
    AboveMaxRpm,  // faster than kMaxCustomRpm
    NoBands,      // a band count below one
    TooManyBands, // more than the lamp allows (maxCustomBands)
    TooLarge,     // a whole number too large for 32 bits
};

inline constexpr double kMinCustomRpm = 10;
inline constexpr double kMaxCustomRpm = 500;
inline constexpr int kMaxCustomBands = 500;     // under the mains lamp
inline constexpr int kMaxOtherLampBands = 1000; // under any other lamp

// An accepted custom value: the speed to draw for, and the disc title without its lamp.
struct CustomDisc
{
    double rpm;
    QString title;
};
// A refused value names the option it is typed for ("rpm", "bands") and says why in the
// words of rejectionText.
using CustomResult = Result<CustomDisc>;

// The most bands "Custom no of bands" accepts under a lamp.
int maxCustomBands(const Lamp &lamp);

// The texts an entry starts with, and that a cancelled entry counts as. The band count is
// that of 33 1/3 rpm under the lamp.
QString defaultCustomRpmText();
QString defaultCustomBandsText(int mainsHz, const Lamp &lamp = {});

// A typed speed: accepted from 10 to 500 rpm; the title keeps the text exactly as typed.
CustomResult customRpm(const QString &text);
// A typed band count: accepted up to maxCustomBands when they stand still at 10 rpm or
// more under the lamp; the title is the speed they show.
CustomResult customBands(const QString &text, int mainsHz, const Lamp &lamp = {});

// The same for either custom type, as the window and the exporter ask for them. `type`
// must be CustomRpm or CustomBands.
QString defaultCustomText(int type, int mainsHz, const Lamp &lamp = {});
CustomResult customEntry(int type, const QString &text, int mainsHz, const Lamp &lamp = {});
// One line on what the entry accepts, shown below its field.
QString customEntryHint(int type, const Lamp &lamp = {});

// What a rejection means, as a refusal's words: "the speed is below 10 rpm".
QString rejectionText(Rejection rejection, const Lamp &lamp = {});
// Why the typed `text` of a custom type was refused, naming it, as the status line says it:
// "“33,5” is not a number: the decimal separator is a point".
QString rejectionLine(int type, const QString &text, const Refusal &refusal, const Lamp &lamp = {});

} // namespace strobe
