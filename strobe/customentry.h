#pragma once

#include <QString>
#include <variant>

namespace strobe {

// Why a typed custom value was refused.
enum class Rejection {
    NotANumber,   // the text does not parse
    BelowMinRpm,  // slower than kMinCustomRpm
    AboveMaxRpm,  // faster than kMaxCustomRpm
    NoBands,      // a band count below one
    TooManyBands, // more than kMaxCustomBands
    TooLarge,     // a whole number too large for 32 bits
};

inline constexpr double kMinCustomRpm = 10;
inline constexpr double kMaxCustomRpm = 500;
inline constexpr int kMaxCustomBands = 500;

// An accepted custom value: the speed to draw for, and the disc title without its mains.
struct CustomDisc
{
    double rpm;
    QString title;
};
using CustomResult = std::variant<CustomDisc, Rejection>;

// The texts an entry starts with, and that a cancelled entry counts as.
QString defaultCustomRpmText();
QString defaultCustomBandsText(int mainsHz);

// A typed speed: accepted from 10 to 500 rpm; the title keeps the text exactly as typed.
CustomResult customRpm(const QString &text);
// A typed band count: accepted up to 500 bands when they stand still at 10 rpm or more;
// the title is the speed they show.
CustomResult customBands(const QString &text, int mainsHz);

// The same for either custom type (CustomRpm or CustomBands), as the window and the
// exporter ask for them.
QString defaultCustomText(int type, int mainsHz);
CustomResult customEntry(int type, const QString &text, int mainsHz);

// One line saying what a rejection means, for messages.
QString rejectionText(Rejection rejection);

} // namespace strobe
