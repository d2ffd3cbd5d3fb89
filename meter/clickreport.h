#pragma once
// A lock-groove click reading in words and as JSON, for the command line and the window.

#include "clicks.h"
#include "report.h"

#include <optional>
#include <string>
#include <vector>

namespace meter {

// Why the clicks give no reading, in one line; nothing when they do.
std::optional<std::string> clickFailure(const ClickReading &r);
// The reading as a few plain lines, the last saying what clicks cannot see.
std::vector<std::string> clickTextLines(const ClickReading &r);
// One JSON object: file, sampleRate, seconds, method ("clicks"), nominalRpm, turns, rpm,
// speedErrorPercent, rpmSd, rpmMin, rpmMax, driftPercentPerMinute, uncertaintyPercent,
// perTurnRpm [...].
std::string clickJson(const ClickReading &r, const Source &source);

} // namespace meter
