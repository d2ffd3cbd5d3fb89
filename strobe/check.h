#pragma once

// Checks, in every build, an invariant whose breach would make the program read or write
// out of bounds: a broken one stops the program with a message naming it, since a crash
// that says why beats a wrong file. Q_ASSERT is for checks that are off where users run.
#define RINGLUME_CHECK(condition)                                                                  \
    ((condition) ? void() : ::strobe::checkFailed(#condition, __FILE__, __LINE__))

namespace strobe {

// Says "Ringlume stopped: the check “WHAT” failed (FILE:LINE)" on standard error and aborts.
[[noreturn]] void checkFailed(const char *what, const char *file, int line);

} // namespace strobe
