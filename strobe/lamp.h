#pragma once

#include "selection.h"

#include <QString>
#include <optional>

namespace strobe {

// The rates a fixed-rate strobe can be set to, in flashes per second.
inline constexpr double kMinFlashRate = 1;
inline constexpr double kMaxFlashRate = 10000;

// Flashes per second of the selection's lamp: 2 x mains, the mains itself, or its own rate.
long double flashesPerSecond(const Selection &selection);

// A typed flash rate, read by the rules of a typed speed; nothing when it does not parse or
// lies outside kMinFlashRate to kMaxFlashRate.
std::optional<double> parseFlashRate(QStringView text);

// "62.5": at most three decimals, no trailing zeros, the locale's decimal separator, ASCII
// digits and no grouping.
QString rateText(long double value);

} // namespace strobe
