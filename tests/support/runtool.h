#pragma once
// Runs programs to their end for the tests and the benchmark: what they said, how they
// ended, and what they cost.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct ProcessRun
{
    int exitCode = -1;
    bool crashed = true; // also when it did not start or did not end in time
    QByteArray out;
    QString err;
    double ms = 0;    // wall time from start to end (runProgram only)
    double cpuMs = 0; // user and system time of the program (runProgram only)

    // Started, ended normally and with status 0.
    explicit operator bool() const { return !crashed && exitCode == 0; }
};

constexpr int kRunTimeoutMs = 60000;

// How a program is started: in the caller's environment unless `environment` is given;
// `prepare`, if given, runs in the child just before the program starts.
struct ProcessStart
{
    std::optional<QProcessEnvironment> environment{};
    std::function<void()> prepare{};
    int timeoutMs = kRunTimeoutMs;
};

// Waits for a started `process` and collects what it said.
ProcessRun finishRun(QProcess &process, int timeoutMs = kRunTimeoutMs);

ProcessRun runProgram(const QString &program, const QStringList &arguments,
                      const ProcessStart &start = {});

// The peak resident memory of the program alone in KiB, or -1: run under GNU time, which is
// small when it forks the program, so the figure is the program's and not the caller's (a
// child forked from a large process starts with the parent's high-water mark).
long peakMemoryKiB(const QString &program, const QStringList &arguments);
