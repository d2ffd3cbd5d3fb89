#include "runtool.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryFile>
#include <sys/resource.h>

namespace {

double cpuMsOfChildren()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

} // namespace

ProcessRun finishRun(QProcess &process, int timeoutMs)
{
    ProcessRun run;
    if (!process.waitForFinished(timeoutMs)) {
        run.err = QStringLiteral("no end: ") + process.errorString();
        return run;
    }
    run.crashed = process.exitStatus() != QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

ProcessRun runProgram(const QString &program, const QStringList &arguments,
                      const ProcessStart &start)
{
    // The children that ended while this one ran are counted too: the callers run one at a
    // time.
    const double cpuBefore = cpuMsOfChildren();
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    if (start.environment)
        process.setProcessEnvironment(*start.environment);
    if (start.prepare)
        process.setChildProcessModifier(start.prepare);
    process.start(program, arguments);
    ProcessRun run = finishRun(process, start.timeoutMs);
    run.ms = double(timer.nsecsElapsed()) / 1e6;
    run.cpuMs = cpuMsOfChildren() - cpuBefore;
    return run;
}

long peakMemoryKiB(const QString &program, const QStringList &arguments)
{
    QTemporaryFile report;
    if (!report.open())
        return -1;
    const ProcessRun run =
        runProgram(QStringLiteral("/usr/bin/time"),
                   QStringList{"-f", "%M", "-o", report.fileName(), program} + arguments);
    bool read = false;
    const long kib = report.readAll().trimmed().toLong(&read);
    return run && read ? kib : -1;
}
