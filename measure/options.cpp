#include "options.h"

#include "meterlimits.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

namespace {

using Option = cli::Option<MeasureOptions>;
using Apply = decltype(Option::apply);

std::string whole(double value)
{
    return std::to_string(static_cast<long long>(value));
}

// Accepts the text only if all of it is one finite number, so "45" passes and "45rpm" does not.
std::optional<double> real(const std::string &text)
{
    // strtod would stop at once at the end of an empty text, which the test below would take for a
    // valid 0.
    if (text.empty())
        return std::nullopt;
    char *end = nullptr;
    // strtod sets errno on a range error but never clears it, so an older value would look like a
    // failure here.
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // strtod itself accepts "inf" and "nan", hence the finite test; 1e999 is caught by ERANGE.
    if (*end != '\0' || errno == ERANGE || !std::isfinite(value))
        return std::nullopt;
    return value;
}

Apply bounded(double MeasureOptions::*field, const char *name, double low, double high,
              const char *unit)
{
    return [=](MeasureOptions &options, const std::string &text) -> std::optional<std::string> {
        const std::optional<double> value = real(text);
        if (!value || *value < low || *value > high)
            return "--" + std::string(name) + ": " + text + " is not a number from " + whole(low) +
                   " to " + whole(high) + unit;
        options.*field = *value;
        return std::nullopt;
    };
}

const Option kOptions[] = {
    {"tone", "HZ",
     "the test record's tone, " + whole(meter::kLowestToneHz) + " to " +
         whole(meter::kHighestToneHz) + " Hz (" + whole(meter::kDefaultToneHz) +
         " by default; 3000 for NAB, JIS)",
     [](MeasureOptions &options, const std::string &text) {
         options.toneGiven = true;
         return bounded(&MeasureOptions::toneHz, "tone", meter::kLowestToneHz,
                        meter::kHighestToneHz, " Hz")(options, text);
     }},
    {"rpm", "S",
     "the platter's nominal speed, " + whole(meter::kLowestRpm) + " to " +
         whole(meter::kHighestRpm) + " rpm (33.333 by default)",
     bounded(&MeasureOptions::rpm, "rpm", meter::kLowestRpm, meter::kHighestRpm, " rpm")},
    {"clicks", nullptr,
     "measure the speed from the stylus's click once a turn in the lock groove, not a tone",
     [](MeasureOptions &options, const std::string &) -> std::optional<std::string> {
         options.clicks = true;
         return std::nullopt;
     }},
    {"channel", "N", "the channel to measure, counted from 1 (the first by default)",
     [](MeasureOptions &options, const std::string &text) -> std::optional<std::string> {
         const std::optional<double> value = real(text);
         if (!value || *value < 1 || *value > 1024 || *value != std::floor(*value))
             return "--channel: " + text + " is not a channel number (1, 2, ...)";
         options.channel = int(*value);
         return std::nullopt;
     }},
    {"input", "DEVICE",
     "measure a live audio input, by the name --list-inputs shows, instead of a file",
     [](MeasureOptions &options, const std::string &text) -> std::optional<std::string> {
         if (text.empty())
             return "--input needs the name of an audio input (see --list-inputs)";
         options.input = text;
         return std::nullopt;
     }},
    {"seconds", "N", "how long to measure a live input, 1 to 3600 s (10 by default)",
     [](MeasureOptions &options, const std::string &text) -> std::optional<std::string> {
         const std::optional<double> value = real(text);
         if (!value || *value < 1 || *value > 3600)
             return "--seconds: " + text + " is not a number from 1 to 3600 s";
         options.seconds = *value;
         options.secondsGiven = true;
         return std::nullopt;
     }},
    {"list-inputs", nullptr, "list the audio inputs, one a line, by their sound system's names",
     [](MeasureOptions &options, const std::string &) -> std::optional<std::string> {
         options.listInputs = true;
         return std::nullopt;
     }},
    {"json", nullptr, "print the readings as one JSON object",
     [](MeasureOptions &options, const std::string &) -> std::optional<std::string> {
         options.json = true;
         return std::nullopt;
     }},
    {"help", nullptr, "show this help",
     [](MeasureOptions &options, const std::string &) -> std::optional<std::string> {
         options.help = true;
         return std::nullopt;
     }},
    {"version", nullptr, "show the version",
     [](MeasureOptions &options, const std::string &) -> std::optional<std::string> {
         options.version = true;
         return std::nullopt;
     }},
};

} // namespace

std::variant<MeasureOptions, UsageError> parseOptions(int argc, const char *const *argv)
{
    MeasureOptions options;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (!optionsEnded && (argument == "-h" || argument == "-v"))
            argument = argument == "-h" ? "--help" : "--version"; // as ringlume-export takes them
        if (optionsEnded || argument.size() < 2 || argument.compare(0, 2, "--") != 0 ||
            argument == "--") {
            if (argument == "--" && !optionsEnded) {
                optionsEnded = true;
                continue;
            }
            if (argument.size() > 1 && argument[0] == '-' && !optionsEnded)
                return UsageError{"unknown option " + argument};
            files.push_back(argument);
            continue;
        }
        if (std::optional<UsageError> error =
                cli::readOption(std::span<const Option>(kOptions), argc, argv, i, options))
            return *error;
    }
    // Options that answer without measuring take no file, whatever order they came in.
    const char *const answering = options.version      ? "--version"
                                  : options.help       ? "--help"
                                  : options.listInputs ? "--list-inputs"
                                                       : nullptr;
    if (answering && !files.empty())
        return UsageError{std::string(answering) + " takes no file: " + files.front()};
    if (files.size() > 1)
        return UsageError{"one file at a time: " + files[0] + " and " + files[1]};
    const bool haveFile = !files.empty();
    if (haveFile)
        options.file = files.front();
    if (haveFile && !options.input.empty())
        return UsageError{"one source at a time: the file " + options.file + " and --input " +
                          options.input};
    if (options.secondsGiven && options.input.empty())
        return UsageError{"--seconds goes with --input: a file is measured to its end"};
    if (options.clicks && options.toneGiven)
        return UsageError{"--tone goes with a test tone, not with --clicks"};
    if (!haveFile && !options.live() && !options.help && !options.version)
        return UsageError{"no file given: ringlume-measure [options] FILE"};
    return options;
}

meter::Settings MeasureOptions::settings() const
{
    meter::Settings settings;
    settings.toneHz = toneHz;
    settings.rpm = rpm;
    return settings;
}

std::string helpText()
{
    std::string text =
        "Usage: ringlume-measure [options] FILE\n"
        "       ringlume-measure [options] --input DEVICE [--seconds N]\n"
        "       ringlume-measure --clicks [--rpm S] FILE | --input DEVICE [--seconds N]\n"
        "       ringlume-measure --list-inputs\n"
        "Measures a turntable's speed, drift and wow & flutter from a recording of\n"
        "a test record's steady tone (WAV, FLAC, AIFF or OGG), or live from an audio\n"
        "input. With --clicks, the speed comes from the stylus clicking once a turn in\n"
        "any record's lock groove, timed over at least " +
        std::to_string(meter::kClickMinimumTurns) + " turns; a period more than\n" +
        whole(100 * meter::kClickPeriodTolerance) +
        " % from the nominal turn's is refused.\n\nOptions:\n";
    for (const Option &option : kOptions) {
        std::string left = std::string("  --") + option.name;
        if (option.value)
            left += std::string(" ") + option.value;
        left.resize(std::max<std::size_t>(left.size() + 2, 18), ' ');
        text += left + option.help + "\n";
    }
    text += "\nExit status: 0 with a reading, 1 when the file cannot be read or holds no usable\n"
            "tone (with --clicks: no timed clicks), 2 for a bad option or value.\n";
    return text;
}
