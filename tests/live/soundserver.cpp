#include "soundserver.h"

#include "runtool.h"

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
    return bool(runTool(QStringLiteral(PACTL),
                        {QStringLiteral("unload-module"), QStringLiteral("module-remap-source")}));
}

bool restoreLineInput()
{
    return bool(runTool(QStringLiteral(PACTL),
                        {QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                         QStringLiteral("master=%1.monitor").arg(kSink),
                         QStringLiteral("source_name=%1").arg(kSource)}));
}

namespace {

QString loadModule(const QStringList &arguments)
{
    const ToolRun run = runTool(QStringLiteral(PACTL), QStringList{"load-module"} + arguments);
    return run ? run.out.trimmed() : QString();
}

void unloadModule(const QString &module)
{
    if (!module.isEmpty())
        runTool(QStringLiteral(PACTL), {QStringLiteral("unload-module"), module});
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

} // namespace soundserver
