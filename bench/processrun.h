#pragma once
// One whole process run to its end, for the benchmark's figures of whole programs.

#include <chrono>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct ProcessRun
{
    double ms = 0;
    double cpuMs = 0; // user and system time
    // Peak resident memory as the kernel reports it for the child. Linux carries the forked
    // copy's high-water mark across exec, so this is never less than this benchmark's own size
    // at the fork: use peakMemoryKiB for a small program run late in the benchmark.
    long maxRssKiB = 0;
    bool ok = false;
};

// Runs a program to its end; wall time and peak resident memory of that one process.
// `quiet` sends what it prints to /dev/null.
inline ProcessRun runProcess(const std::vector<std::string> &argv, bool quiet = false)
{
    std::vector<char *> args;
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    std::fflush(stdout); // or the child would print what this process had not yet
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (quiet) {
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
        }
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const auto ms = [](const timeval &t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return {std::chrono::duration<double, std::milli>(elapsed).count(),
            ms(usage.ru_utime) + ms(usage.ru_stime), usage.ru_maxrss,
            WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

// The peak resident memory of the program alone, in KiB, or -1: run under GNU time, which is
// small when it forks the program, so the figure is the program's and not this process's.
inline long peakMemoryKiB(const std::vector<std::string> &argv)
{
    char path[] = "/tmp/ringlume-bench-rss-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return -1;
    close(fd);
    std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o", path};
    timed.insert(timed.end(), argv.begin(), argv.end());
    const ProcessRun run = runProcess(timed, true);
    long kib = -1;
    if (std::FILE *file = std::fopen(path, "r")) {
        if (!run.ok || std::fscanf(file, "%ld", &kib) != 1)
            kib = -1;
        std::fclose(file);
    }
    unlink(path);
    return kib;
}
