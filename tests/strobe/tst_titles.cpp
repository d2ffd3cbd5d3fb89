/*
 * Compares the exact strings built by the strobe title functions with expected ones. The mains
 * cases are data-driven: each _data slot fills a table, and Qt Test runs the slot of the same name
 * once per row. Speed texts come from a separate probe program started under each row's locale, so
 * this process's own locale has no effect on them.
 */
#include "localeprobe.h"
#include "titles.h"

#include <QTest>

class TestTitles : public QObject
{
    Q_OBJECT

private slots:
    void listTexts();
    void mainsChange_data();
    void mainsChange();
    void speedTextFollowsLocale_data();
    void speedTextFollowsLocale();
};

void TestTitles::listTexts()
{
    QCOMPARE(strobe::strobeTypeTexts(),
             (QStringList{"16.66 rpm", "33.3 rpm", "45 rpm", "78.26 rpm", "33.3 and 45 rpm",
                          "Custom rpm", "Custom no of bands"}));
    QCOMPARE(strobe::mainsFrequencies(), (QList<int>{50, 60}));
    QCOMPARE(strobe::mainsText(60), QStringLiteral("60 Hz"));
    QCOMPARE(strobe::withMains(QStringLiteral("45 rpm"), 50), QStringLiteral("45 rpm @ 50 Hz"));
}

void TestTitles::mainsChange_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");
    QTest::newRow("preset") << "45 rpm @ 50 Hz"
                            << "45 rpm @ 60 Hz";
    // The leading space must survive, so the text before the @ is neither trimmed nor rebuilt.
    QTest::newRow("custom speed") << " 45 rpm @ 50 Hz"
                                  << " 45 rpm @ 60 Hz";
    // Without an @ there is nothing to cut, so " 60 Hz" is appended to the whole title.
    QTest::newRow("no @ keeps all") << "Custom rpm"
                                    << "Custom rpm 60 Hz";
    // Everything after the first @ is replaced: "a@b @ 50 Hz" is cut to "a@", then gains " 60 Hz".
    QTest::newRow("first @ counts") << "a@b @ 50 Hz"
                                    << "a@ 60 Hz";
    QTest::newRow("empty") << ""
                           << " 60 Hz";
}

void TestTitles::mainsChange()
{
    QFETCH(QString, title);
    QFETCH(QString, expected);
    QCOMPARE(strobe::titleForMains(title, 60), expected);
}

void TestTitles::speedTextFollowsLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    QTest::newRow("English") << "en_US.UTF-8"
                             << "6,000.000 rpm\n45.113 rpm\n";
    QTest::newRow("German") << "de_DE.UTF-8"
                            << "6.000,000 rpm\n45,113 rpm\n";
    QTest::newRow("C") << "C"
                       << "6,000.000 rpm\n45.113 rpm\n";
    // The separators follow the locale; the digits stay ASCII.
    QTest::newRow("Arabic (Egypt)") << "ar_EG.UTF-8"
                                    << "6\u066c000\u066b000 rpm\n45\u066b113 rpm\n";
    QTest::newRow("Persian") << "fa_IR.UTF-8"
                             << "6\u066c000\u066b000 rpm\n45\u066b113 rpm\n";
}

// The system locale is read from the environment at start-up, so each case runs in a
// process of its own.
void TestTitles::speedTextFollowsLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    // The second speed has more decimals than are shown and must round to 45.113. A probe that
    // fails yields a text no row expects, so the case fails with a readable message.
    QCOMPARE(runInLocale(QStringLiteral(SPEEDTEXT_PROBE), locale, {"6000", "45.11278195488722"})
                 .value_or(QStringLiteral("(the probe failed)")),
             expected);
}

QTEST_GUILESS_MAIN(TestTitles)
#include "tst_titles.moc"
