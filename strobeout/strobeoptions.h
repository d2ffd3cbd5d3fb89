#pragma once
// ringlume-strobe's command line: one table of options, so that new ones are one row each.

#include "optiontable.h"

#include <optional>
#include <string>
#include <variant>

// The longest run played to an output, in seconds: a day.
inline constexpr double kMaxPlaySeconds = 86400;

struct StrobeOptions
{
    double rate = 0;               // flashes a second
    std::optional<double> pulseMs; // the default depends on the rate
    std::string output;            // an output by its sound system's name; empty: default
    std::optional<double> seconds; // playing: until stopped; a file: its default length
    std::optional<int> sampleRate; // playing: the output's own; a file: its default
    std::string wav;               // a file instead of an output
    bool listOutputs = false;
    bool help = false;
    bool version = false;

    double pulse() const;
};

std::variant<StrobeOptions, cli::UsageError> parseStrobeOptions(int argc, const char *const *argv);
std::string strobeHelpText();
