#pragma once

#include "runtool.h"

#include <QDir>
#include <QTest>

// A run of ringlume-export refused as a usage error: exit status 2, nothing on standard
// output, one line on standard error that begins "ringlume-export: " and `message` (the
// whole line when `message` ends in a new line), and nothing left in `folder`. Call it last:
// a failed check ends the test.
inline void verifyUsageError(const ProcessRun &run, const QString &message, const QString &folder)
{
    QVERIFY(!run.crashed);
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.endsWith(u'\n') && run.err.count(u'\n') == 1, qPrintable(run.err));
    QVERIFY2(run.err.startsWith(QStringLiteral("ringlume-export: ") + message),
             qPrintable(run.err));
    QVERIFY(QDir(folder).isEmpty());
}
