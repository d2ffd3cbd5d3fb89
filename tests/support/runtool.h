#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// What a tool run to its end said, and whether it succeeded (started, exited normally
// with status 0, within the time allowed).
struct ToolRun
{
    bool ok = false;
    QString out;
    QString err;
    explicit operator bool() const { return ok; }
};

inline ToolRun runTool(const QString &program, const QStringList &arguments, int timeoutMs = 60000)
{
    QProcess process;
    process.start(program, arguments);
    ToolRun run;
    run.ok = process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit &&
             process.exitCode() == 0;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// How a program run to its end ended, whatever its status: for tests of exit codes.
struct ProcessRun
{
    int exitCode = -1;
    bool crashed = true; // also when it did not end in time
    QByteArray out;
    QString err;
};

// Waits for a started `process` and collects what it said.
inline ProcessRun finishRun(QProcess &process, int timeoutMs = 60000)
{
    ProcessRun run;
    if (!process.waitForFinished(timeoutMs))
        return run;
    run.crashed = process.exitStatus() != QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

inline ProcessRun runProgram(const QString &program, const QStringList &arguments,
                             int timeoutMs = 60000)
{
    QProcess process;
    process.start(program, arguments);
    return finishRun(process, timeoutMs);
}
