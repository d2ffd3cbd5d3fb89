#include "reading.h"

#include <cstdio>

int fail(int code, const std::string &message)
{
    std::fprintf(stderr, "ringlume-measure: %s\n", message.c_str());
    return code;
}

int printReading(const meter::Measurement &measurement, const meter::Source &source, bool json,
                 const std::optional<std::string> &stopped)
{
    if (const std::optional<std::string> why = meter::failure(measurement)) {
        if (stopped)
            fail(NoReading, *stopped);
        return fail(NoReading, source.file + ": " + *why);
    }
    for (const std::string &warning : meter::warnings(measurement))
        std::fprintf(stderr, "ringlume-measure: warning: %s\n", warning.c_str());
    if (json) {
        std::printf("%s\n", meter::json(measurement, source).c_str());
    } else {
        for (const std::string &line : meter::textLines(measurement))
            std::printf("%s\n", line.c_str());
    }
    std::fflush(stdout);
    return stopped ? fail(NoReading, *stopped) : Success;
}
