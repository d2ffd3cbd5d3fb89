// Prints the speed text of each argument on its own line, in the locale of the environment;
// an argument "rate:X" prints the flash-rate text of X instead.
#include "lamp.h"
#include "titles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        const bool rate = std::strncmp(arg, "rate:", 5) == 0;
        const double value = std::strtod(rate ? arg + 5 : arg, nullptr);
        std::printf("%s\n", qPrintable(rate ? strobe::rateText(value) : strobe::speedText(value)));
    }
    return 0;
}
