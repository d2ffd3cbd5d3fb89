// Prints the speed text of each argument on its own line, in the locale of the environment.
#include "titles.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i)
        std::printf("%s\n", qPrintable(strobe::speedText(std::strtod(argv[i], nullptr))));
    return 0;
}
