#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>

// Runs `probe` with `arguments` under the system locale `locale` and returns what it printed,
// or nothing when it did not finish with status 0. The system locale is read from the
// environment at start-up, so each locale needs a process of its own.
inline std::optional<QString> runInLocale(const QString &probe, const QString &locale,
                                          const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LC_ALL"));
    env.remove(QStringLiteral("LC_NUMERIC"));
    env.insert(QStringLiteral("LANG"), locale);
    process.setProcessEnvironment(env);
    process.start(probe, arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}
