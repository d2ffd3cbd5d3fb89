#pragma once

#include "selection.h"

#include <QString>
#include <optional>

namespace strobe {

struct DiscPlan;

// The rates a fixed-rate strobe can be set to, in flashes per second.
inline constexpr double kMinFlashRate = 1;
inline constexpr double kMaxFlashRate = 10000;

// Flashes per second of the selection's lamp: 2 x mains, the mains itself, or its own rate.
long double flashesPerSecond(const Selection &selection);

// A typed flash rate, read by the rules of a typed speed; nothing when it does not parse or
// lies outside kMinFlashRate to kMaxFlashRate.
std::optional<double> parseFlashRate(QStringView text);

// Why the fine rings the selection draws cannot be seen under its lamp, and what lamp they
// need: a lamp lit for much of each flash period (the mains lamp, an LED lit half of each
// cycle) blurs rings that move several pitches a flash to an even grey. Empty when no fine
// ring is drawn or the lamp is a strobe's short flash.
QString fineRingsWarning(const Selection &selection, const DiscPlan &plan);

// "62.5": at most three decimals, no trailing zeros, the locale's decimal separator, ASCII
// digits and no grouping.
QString rateText(long double value);

} // namespace strobe
