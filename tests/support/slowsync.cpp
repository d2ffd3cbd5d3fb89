// Preloaded into a program under test: every fsync() of a regular file first says
// "slowsync: syncing" on standard error and waits, so that a test can signal the program
// while a save is under way; with SLOWSYNC_SKIP=N, the first N pass at once, so that the
// signal can come during a later one. The real fsync() follows.
#include <cstdlib>
#include <dlfcn.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

extern "C" int fsync(int fd)
{
    struct stat info
    {
    };
    static long skip = [] {
        const char *given = std::getenv("SLOWSYNC_SKIP");
        return given ? std::atol(given) : 0L;
    }();
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && skip-- <= 0) {
        static const char note[] = "slowsync: syncing\n";
        [[maybe_unused]] const ssize_t said = ::write(2, note, sizeof note - 1);
        timespec wait{30, 0};
        ::nanosleep(&wait, nullptr);
    }
    using Fsync = int (*)(int);
    static const auto real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    return real(fd);
}
