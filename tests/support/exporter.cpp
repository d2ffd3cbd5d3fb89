#include "exporter.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

QString exporterPath()
{
    return QStringLiteral(RINGLUME_EXPORTER);
}

ProcessRun exporter(const QStringList &arguments, const ProcessStart &start)
{
    return runProgram(exporterPath(), arguments, start);
}

QString exporterHelp()
{
    const ProcessRun run = exporter({QStringLiteral("--help")});
    return run ? QString::fromUtf8(run.out) : QString();
}

QString exporterManual()
{
    QFile page(QStringLiteral(RINGLUME_EXPORTER_MANUAL));
    return page.open(QIODevice::ReadOnly) ? QString::fromUtf8(page.readAll()) : QString();
}

bool manualExplains(const QString &manual, const QString &option)
{
    const QString name = QStringLiteral("\\-\\-") + QString(option).replace(u'-', "\\-");
    return manual.contains(".BI " + name + ' ') || manual.contains(".B " + name + '\n');
}

void verifyExplained(const QStringList &options, const QStringList &inHelp,
                     const QStringList &inManual)
{
    const QString help = exporterHelp();
    const QString manual = exporterManual();
    QVERIFY2(!help.isEmpty(), "ringlume-export --help failed");
    QVERIFY2(!manual.isEmpty(), RINGLUME_EXPORTER_MANUAL);
    for (const QString &option : options) {
        // An entry of its own: "  --name <VALUE>  ..." or "  -x, --name  ...".
        const QRegularExpression entry(
            QStringLiteral("^  (-\\w, )?--%1( |$)").arg(QRegularExpression::escape(option)),
            QRegularExpression::MultilineOption);
        QVERIFY2(help.contains(entry), qPrintable("--help: " + option));
        QVERIFY2(manualExplains(manual, option), qPrintable("manual: " + option));
    }
    const QString oneLine = help.simplified();
    for (const QString &text : inHelp)
        QVERIFY2(oneLine.contains(text), qPrintable("--help: " + text));
    for (const QString &text : inManual)
        QVERIFY2(manual.contains(text), qPrintable("manual: " + text));
}
