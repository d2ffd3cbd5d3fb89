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
