#pragma once
// What both of ringlume-measure's programs say at the end: one set of exit codes, one way to
// fail, and one printing of a measurement, for a file and a live input alike.

#include "clicks.h"
#include "meter.h"
#include "report.h"

#include <optional>
#include <string>

enum ExitCode { Success = 0, NoReading = 1, BadUsage = 2 };

// Says `message` on standard error as the program's one line, and gives back code.
int fail(int code, const std::string &message);

// How a reading is printed, and what the user asked for.
struct Printing
{
    bool json = false;
    bool toneGiven = false; // --tone was given: a tone of another standard is only a warning
};

// Prints the reading (text or JSON) and its warnings, or the one line why there is none. A
// tone nearer another test record's standard than any speed error is no reading unless the
// tone was given. `stopped` is why the source ended before it was meant to: the reading so
// far is printed, that reason follows it, and the status is NoReading all the same.
int printReading(const meter::Measurement &measurement, const meter::Source &source,
                 const Printing &printing,
                 const std::optional<std::string> &stopped = std::nullopt);

// The same for a lock-groove click reading: its refusal as the one line, or the reading.
int printClickReading(const meter::ClickReading &reading, const meter::Source &source, bool json,
                      const std::optional<std::string> &stopped = std::nullopt);
