#include "xsession.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

namespace xsession {

std::optional<QString> run(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

QRect findWindow(const QString &title, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const QString info =
            run(QStringLiteral("xwininfo"), {QStringLiteral("-name"), title}).value_or(QString());
        const auto field = [&](const char *name) {
            const QRegularExpression re(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(name)));
            const QRegularExpressionMatch match = re.match(info);
            return match.hasMatch() ? match.captured(1).toInt() : -1;
        };
        if (info.contains(QLatin1String("IsViewable")))
            return {field("Absolute upper-left X"), field("Absolute upper-left Y"),
                    field("Width"), field("Height")};
        QThread::msleep(100);
    }
    return {};
}

QImage screenshot(const QString &saveAs)
{
    if (!run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), saveAs}))
        return {};
    return QImage(saveAs);
}

bool click(QPoint screenPos)
{
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("mousemove"), QString::number(screenPos.x()),
                QString::number(screenPos.y()), QStringLiteral("click"), QStringLiteral("1")})
        .has_value();
}

bool key(const QString &keys)
{
    return run(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}).has_value();
}

} // namespace xsession
