#pragma once
// ringlume-measure's command line: one table of options, so that new ones are one row each.

#include "meter.h"
#include "meterlimits.h"
#include "optiontable.h"

#include <string>
#include <variant>

struct MeasureOptions
{
    double toneHz = meter::kDefaultToneHz;
    bool toneGiven = false;
    double rpm = meter::kDefaultRpm;
    int channel = 1; // counted from 1
    bool json = false;
    bool clicks = false; // speed from the lock groove's clicks, not from a tone
    bool help = false;
    bool version = false;
    std::string file;
    // Live, instead of a file: an input by its sound system's name, for so many seconds.
    std::string input;
    double seconds = 10;
    bool secondsGiven = false;
    bool listInputs = false;
    bool live() const { return listInputs || !input.empty(); }
    // The meter's settings these options ask for (at a rate the source gives).
    meter::Settings settings() const;
};

using cli::UsageError;

std::variant<MeasureOptions, UsageError> parseOptions(int argc, const char *const *argv);
std::string helpText();
