/*
 * Prints a failed check to standard error, then aborts without returning.
 */
#include "check.h"

#include <cstdio>
#include <cstdlib>

namespace strobe {

void checkFailed(const char *what, const char *file, int line)
{
    std::fprintf(stderr, "Ringlume stopped: the check \u201c%s\u201d failed (%s:%d)\n", what, file,
                 line);
    // abort need not flush open streams, so the message goes out first.
    std::fflush(stderr);
    std::abort();
}

} // namespace strobe
