#include "strobeoptions.h"

#include "pulsefile.h"
#include "pulsetrain.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

using Option = cli::Option<StrobeOptions>;
using Apply = decltype(Option::apply);

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::optional<double> real(const std::string &text)
{
    if (text.empty())
        return std::nullopt;
    char *end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (*end != '\0' || errno == ERANGE || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<std::string> notANumber(const char *name, const std::string &text, double low,
                                      double high, const char *unit)
{
    return "--" + std::string(name) + ": " + text + " is not a number from " + number(low) +
           " to " + number(high) + unit;
}

Apply switchOn(bool StrobeOptions::*field)
{
    return [=](StrobeOptions &options, const std::string &) -> std::optional<std::string> {
        options.*field = true;
        return std::nullopt;
    };
}

const std::vector<Option> &options()
{
    static const std::vector<Option> table = {
        {"rate", "HZ",
         "flashes a second, " + number(timing::kMinPulseRate) + " to " +
             number(timing::kMaxPulseRate) + " (" + number(timing::kDefaultPulseRate) +
             " by default: a lamp on 50 Hz mains; 120 for 60 Hz)",
         [](StrobeOptions &o, const std::string &text) -> std::optional<std::string> {
             const std::optional<double> value = real(text);
             if (!value || *value < timing::kMinPulseRate || *value > timing::kMaxPulseRate)
                 return notANumber("rate", text, timing::kMinPulseRate, timing::kMaxPulseRate,
                                   " flashes a second");
             o.rate = *value;
             return std::nullopt;
         }},
        {"pulse", "MS",
         "each flash's length, " + number(timing::kMinPulseMs) +
             " ms to half a period (a 60th of the period by default)",
         [](StrobeOptions &o, const std::string &text) -> std::optional<std::string> {
             const std::optional<double> value = real(text);
             if (!value || *value <= 0)
                 return "--pulse: " + text + " is not a length in milliseconds";
             o.pulseMs = *value;
             return std::nullopt;
         }},
        {"output", "DEVICE", "the audio output, by the name --list-outputs shows (the default one)",
         [](StrobeOptions &o, const std::string &text) -> std::optional<std::string> {
             if (text.empty())
                 return "--output needs the name of an audio output (see --list-outputs)";
             o.output = text;
             return std::nullopt;
         }},
        {"seconds", "N",
         "how long to play, 1 to " + number(kMaxPlaySeconds) +
             " s (until interrupted by default); a file's length, 1 to " +
             number(strobeout::kMaxFileSeconds) + " s (" + number(strobeout::kDefaultFileSeconds) +
             " by default)",
         [](StrobeOptions &o, const std::string &text) -> std::optional<std::string> {
             const std::optional<double> value = real(text);
             if (!value || *value < 1 || *value > kMaxPlaySeconds)
                 return notANumber("seconds", text, 1, kMaxPlaySeconds, " s");
             o.seconds = *value;
             return std::nullopt;
         }},
        {"sample-rate", "HZ",
         "samples a second, " + std::to_string(timing::kMinSampleRate) + " to " +
             std::to_string(timing::kMaxSampleRate) + " (the output's own; " +
             std::to_string(strobeout::kDefaultFileSampleRate) + " for a file)",
         [](StrobeOptions &o, const std::string &text) -> std::optional<std::string> {
             const std::optional<double> value = real(text);
             if (!value || *value < timing::kMinSampleRate || *value > timing::kMaxSampleRate ||
                 *value != std::floor(*value))
                 return "--sample-rate: " + text + " is not a whole number from " +
                        std::to_string(timing::kMinSampleRate) + " to " +
                        std::to_string(timing::kMaxSampleRate) + " Hz";
             o.sampleRate = int(*value);
             return std::nullopt;
         }},
        {"wav", "FILE", "write the train to a WAV file instead of playing it",
         [](StrobeOptions &o, const std::string &text) -> std::optional<std::string> {
             if (text.empty())
                 return "--wav needs a file name";
             o.wav = text;
             return std::nullopt;
         }},
        {"list-outputs", nullptr,
         "list the audio outputs, one a line, by their sound system's names",
         switchOn(&StrobeOptions::listOutputs)},
        {"help", nullptr, "show this help", switchOn(&StrobeOptions::help)},
        {"version", nullptr, "show the version", switchOn(&StrobeOptions::version)},
    };
    return table;
}

} // namespace

double StrobeOptions::pulse() const
{
    return pulseMs ? *pulseMs : timing::defaultPulseMs(rate);
}

std::variant<StrobeOptions, cli::UsageError> parseStrobeOptions(int argc, const char *const *argv)
{
    StrobeOptions parsed;
    parsed.rate = timing::kDefaultPulseRate;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "-h" || argument == "-v")
            argument = argument == "-h" ? "--help" : "--version";
        if (argument.size() < 3 || argument.compare(0, 2, "--") != 0)
            return cli::UsageError{argument.size() > 1 && argument[0] == '-'
                                       ? "unknown option " + argument
                                       : "ringlume-strobe takes options only, not " + argument};
        if (std::optional<cli::UsageError> error =
                cli::readOption(std::span<const Option>(options()), argc, argv, i, parsed))
            return *error;
    }
    if (parsed.help || parsed.version)
        return parsed;
    if (std::optional<std::string> why = timing::pulseRefusal(parsed.rate, parsed.pulse()))
        return cli::UsageError{"--pulse: " + *why};
    if (!parsed.wav.empty() && !parsed.output.empty())
        return cli::UsageError{"one at a time: --wav " + parsed.wav + " or --output " +
                               parsed.output};
    if (!parsed.wav.empty() && parsed.seconds && *parsed.seconds > strobeout::kMaxFileSeconds)
        return cli::UsageError{"--seconds: a file holds at most " +
                               number(strobeout::kMaxFileSeconds) + " s"};
    if (parsed.listOutputs && (!parsed.wav.empty() || !parsed.output.empty()))
        return cli::UsageError{"--list-outputs goes alone"};
    return parsed;
}

std::string strobeHelpText()
{
    std::string text =
        "Usage: ringlume-strobe [options]\n"
        "       ringlume-strobe [options] --wav FILE\n"
        "       ringlume-strobe --list-outputs\n"
        "Plays a train of short pulses to an audio output, for an LED strobe driven from it\n"
        "through one transistor: a quartz-timed lamp for a stroboscope disc. The pulses lie\n"
        "on the sample grid, so that the mean rate is the one asked for to the output's own\n"
        "clock, which is measured while playing and printed at the end.\n\nOptions:\n";
    for (const Option &option : options()) {
        std::string left = std::string("  --") + option.name;
        if (option.value)
            left += std::string(" ") + option.value;
        left.resize(std::max<std::size_t>(left.size() + 2, 22), ' ');
        text += left + option.help + "\n";
    }
    text += "\nExit status: 0 when done, 1 when the output cannot be played or the file cannot\n"
            "be written, 2 for a bad option or value.\n";
    return text;
}
