#include "liveprogram.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char *kLiveProgram = "ringlume-measure-live";

// The folder this program was started from, with a trailing slash.
std::string ownFolder()
{
    std::vector<char> path(PATH_MAX + 1, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), PATH_MAX);
    if (n <= 0)
        return {};
    const std::string self(path.data(), std::size_t(n));
    return self.substr(0, self.rfind('/') + 1);
}

} // namespace

std::string runLiveProgram(char **argv)
{
    // Beside this program in a build tree; in the library folder once installed.
    const std::string folder = ownFolder();
    const std::string places[] = {folder + kLiveProgram,
                                  folder + "../" RINGLUME_LIBEXECDIR "/ringlume/" + kLiveProgram};
    int error = ENOENT;
    for (const std::string &place : places) {
        execv(place.c_str(), argv);
        if (errno != ENOENT)
            error = errno;
    }
    return std::string("live input is measured by ") + kLiveProgram +
           ", which cannot be started: " + std::strerror(error);
}
