#include "soundserver.h"

#include "runtool.h"

namespace soundserver {

std::unique_ptr<QProcess> play(const QString &file)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral(PAPLAY), {QStringLiteral("-d"), kSink, file});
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

} // namespace soundserver
