#include "reading.h"

#include "clickreport.h"

#include <cmath>
#include <cstdio>

int fail(int code, const std::string &message)
{
    std::fprintf(stderr, "ringlume-measure: %s\n", message.c_str());
    return code;
}

namespace {

std::string whole(double hz)
{
    return std::to_string(static_cast<long long>(std::lround(hz)));
}

} // namespace

int printReading(const meter::Measurement &measurement, const meter::Source &source,
                 const Printing &printing, const std::optional<std::string> &stopped)
{
    const auto noReading = [&](const std::string &why) {
        if (stopped)
            fail(NoReading, *stopped);
        return fail(NoReading, source.file + ": " + why);
    };
    if (const std::optional<std::string> why = meter::failure(measurement))
        return noReading(*why);
    // The wrong test record reads as a speed error of several percent: no reading, unless
    // the tone was chosen on purpose, when the warnings say it.
    if (const std::optional<std::string> advice = meter::standardAdvice(measurement);
        advice && !printing.toneGiven)
        return noReading(*advice + " (--tone " + whole(*measurement.otherStandardHz) + ")");
    for (const std::string &warning : meter::warnings(measurement))
        std::fprintf(stderr, "ringlume-measure: warning: %s\n", warning.c_str());
    if (printing.json) {
        std::printf("%s\n", meter::json(measurement, source).c_str());
    } else {
        for (const std::string &line : meter::textLines(measurement))
            std::printf("%s\n", line.c_str());
    }
    std::fflush(stdout);
    return stopped ? fail(NoReading, *stopped) : Success;
}

int printClickReading(const meter::ClickReading &reading, const meter::Source &source, bool json,
                      const std::optional<std::string> &stopped)
{
    if (const std::optional<std::string> why = meter::clickFailure(reading)) {
        if (stopped)
            fail(NoReading, *stopped);
        return fail(NoReading, source.file + ": " + *why);
    }
    if (json) {
        std::printf("%s\n", meter::clickJson(reading, source).c_str());
    } else {
        for (const std::string &line : meter::clickTextLines(reading))
            std::printf("%s\n", line.c_str());
    }
    std::fflush(stdout);
    return stopped ? fail(NoReading, *stopped) : Success;
}
