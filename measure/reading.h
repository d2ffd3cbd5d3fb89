#pragma once
// What both of ringlume-measure's programs say at the end: one set of exit codes, one way to
// fail, and one printing of a measurement, for a file and a live input alike.

#include "meter.h"
#include "report.h"

#include <optional>
#include <string>

enum ExitCode { Success = 0, NoReading = 1, BadUsage = 2 };

// Says `message` on standard error as the program's one line, and gives back code.
int fail(int code, const std::string &message);

// Prints the reading (text or JSON) and its warnings, or the one line why there is none.
// `stopped` is why the source ended before it was meant to: the reading so far is printed,
// that reason follows it, and the status is NoReading all the same.
int printReading(const meter::Measurement &measurement, const meter::Source &source, bool json,
                 const std::optional<std::string> &stopped = std::nullopt);
