#include "soundserver.h"

#include "runtool.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <csignal>

namespace soundserver {

std::unique_ptr<QProcess> play(const QString &file, const QString &sink)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral(PAPLAY), {QStringLiteral("-d"), sink, file});
    return process;
}

bool removeLineInput()
{
    return bool(runProgram(QStringLiteral(PACTL), {QStringLiteral("unload-module"),
                                                   QStringLiteral("module-remap-source")}));
}

bool restoreLineInput()
{
    return bool(runProgram(QStringLiteral(PACTL),
                           {QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                            QStringLiteral("master=%1.monitor").arg(kSink),
                            QStringLiteral("source_name=%1").arg(kSource)}));
}

namespace {

QString loadModule(const QStringList &arguments)
{
    const ProcessRun run =
        runProgram(QStringLiteral(PACTL), QStringList{"load-module"} + arguments);
    return run ? run.out.trimmed() : QString();
}

void unloadModule(const QString &module)
{
    if (!module.isEmpty())
        runProgram(QStringLiteral(PACTL), {QStringLiteral("unload-module"), module});
}

QString serverFolder()
{
    return qEnvironmentVariable("XDG_RUNTIME_DIR");
}

// Still running: there, and not a zombie that nobody has reaped yet.
bool running(pid_t pid)
{
    if (::kill(pid, 0) != 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype state = line.lastIndexOf(')') + 2; // after "pid (name) "
    return state < 2 || state >= line.size() || line[state] != 'Z';
}

} // namespace

FloatLine::FloatLine()
{
    const QStringList format{"format=float32le", "rate=48000", "channels=1"};
    m_sinkModule = loadModule(QStringList{"module-null-sink", "sink_name=" + kSink} + format);
    if (!m_sinkModule.isEmpty())
        m_sourceModule =
            loadModule(QStringList{"module-remap-source", "master=" + kSink + ".monitor",
                                   "source_name=" + kSource} +
                       format);
}

FloatLine::~FloatLine()
{
    unloadModule(m_sourceModule);
    unloadModule(m_sinkModule);
}

bool stopServer()
{
    QFile pidFile(serverFolder() + QStringLiteral("/pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return false;
    const pid_t pid = pid_t(pidFile.readAll().trimmed().toLongLong());
    if (pid <= 1 || ::kill(pid, SIGTERM) != 0)
        return false;
    QDeadlineTimer deadline(10000);
    while (running(pid) && !deadline.hasExpired())
        QThread::msleep(20);
    return !running(pid);
}

bool startServer()
{
    const ProcessRun run = runProgram(QStringLiteral(PULSE_SETUP), {serverFolder()});
    if (!run)
        qWarning("%s%s", run.out.constData(), qPrintable(run.err));
    return bool(run);
}

bool suspendLineInput(bool suspended)
{
    return bool(
        runProgram(QStringLiteral(PACTL), {QStringLiteral("suspend-source"), kSource,
                                           suspended ? QStringLiteral("1") : QStringLiteral("0")}));
}

} // namespace soundserver
