#include "exporter.h"
#include "ringprobe.h"
#include "usageerror.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Run = ProcessRun;

// A failed run only logs its error text. Output that is not JSON parses to a null document and so
// to an empty object, and the caller's own comparison then fails.
QJsonObject infoOf(const QStringList &arguments)
{
    const Run run = exporter(arguments + QStringList{"--info"});
    if (run.exitCode != 0)
        qWarning() << run.err;
    return QJsonDocument::fromJson(run.out).object();
}

// Each ring in short: deviation label, exact band count to the hundredth and standing
// speed to the thousandth, "-1.00 % 181.82 33.000".
QStringList ringsOf(const QJsonObject &info)
{
    QStringList parts;
    for (const QJsonValue &value : info.value("rings").toArray()) {
        // A ring without a label yields an empty first field; trimmed() drops the blank it leaves,
        // giving "133.33 45.000".
        const QJsonObject ring = value.toObject();
        parts.append(QStringLiteral("%1 %2 %3")
                         .arg(ring.value("label").toString())
                         .arg(ring.value("exactBands").toDouble(), 0, 'f', 2)
                         .arg(ring.value("standingRpm").toDouble(), 0, 'f', 3)
                         .trimmed());
    }
    return parts;
}

} // namespace

// The exporter's speed-check rings and drift readings, run as a script would.
class TestExportCheck : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row. Relative names
    // such as check.png then land in a directory that starts out empty, which the check for stray
    // files in drift() relies on.
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        QDir::setCurrent(dir->path());
    }
    void info_data();
    void info();
    void drift_data();
    void drift();
    void fileReadBack();
    void badValues_data();
    void badValues();
    void helpAndManualNameTheOptions();

private:
    // Owns the current row's directory; assigning a new one in init() deletes the old one with its
    // files.
    std::unique_ptr<QTemporaryDir> dir;
};

void TestExportCheck::info_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("rings");

    // Bands are flashes a minute over speed: 100 flashes a second are 6000, and 6000 / (33.333 x
    // 0.99) = 181.82.
    QTest::newRow("33.3, the default list")
        << QStringList{"--type", "1", "--check", "-1,-0.5,0,+0.5,1"}
        << QStringList{"-1.00 % 181.82 33.000", "-0.50 % 180.90 33.167", "0.00 % 180.00 33.333",
                       "+0.50 % 179.10 33.500", "+1.00 % 178.22 33.667"};
    // Dual and fine change nothing: the check rings replace the speed's own.
    QTest::newRow("45, dual and fine")
        << QStringList{"--check", "0,0.5", "--dual", "--fine"}
        << QStringList{"0.00 % 133.33 45.000", "+0.50 % 132.67 45.225"};
    // This lamp row counts 60 flashes a second, not 120: 3600 / 45.9 = 78.43.
    QTest::newRow("LED on 60 Hz") << QStringList{"--check", "2", "--lamp", "led", "--hz", "60"}
                                  << QStringList{"+2.00 % 78.43 45.900"};
    // Without --check each ring still says where it stands still: the gap ring at 45.
    QTest::newRow("no check rings") << QStringList{} << QStringList{"133.33 45.000"};
    // Both rings report the same exact count, but the standing speed follows the whole bands
    // drawn: 6000 / 133 = 45.113 and 6000 / 134 = 44.776.
    QTest::newRow("dual, no check rings")
        << QStringList{"--dual"} << QStringList{"133.33 45.113", "133.33 44.776"};
}

void TestExportCheck::info()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, rings);
    const QJsonObject info = infoOf(arguments);
    QCOMPARE(ringsOf(info), rings);
    for (const QJsonValue &value : info.value("rings").toArray()) {
        const QJsonObject ring = value.toObject();
        // Only check rings carry a label, so rows without --check are tested by the list
        // comparison alone.
        if (!ring.contains("label"))
            continue;
        // A check ring's deviation is the one it was asked for, and it has a gap.
        QCOMPARE(ring.value("label").toString(),
                 QStringLiteral("%1%2 %")
                     .arg(ring.value("deviationPercent").toDouble() > 0 ? "+" : "")
                     .arg(ring.value("deviationPercent").toDouble(), 0, 'f', 2));
        QVERIFY(ring.value("gap").toBool());
        QVERIFY(ring.value("gapPitches").toInt() >= 2);
        // Holds in the --fine row too, where a fine ring would move 3 pitches a flash.
        QCOMPARE(ring.value("pitchesPerFlash").toInt(), 1);
    }
}

// A drift "2/4" is 2 bands in 4 seconds, positive with the rotation. Speed is flashes a minute
// times pitches a flash, plus the drift in bands a minute, over the band count. Ring 2 has 134
// bands: (6000 + 30) / 134 = 45.000. --ring counts from 1.
void TestExportCheck::drift_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("line");

    // 133 bands stand at 45.113: a quarter band a second against the rotation is 45.000.
    QTest::newRow("133 bands, against") << QStringList{"--dual", "--drift", "-1/4", "--ring", "1"}
                                        << "45.000 rpm, 0.000 %, 0.00 cents";
    QTest::newRow("134 bands, with") << QStringList{"--dual", "--drift", "2/4", "--ring", "2"}
                                     << "45.000 rpm, 0.000 %, 0.00 cents";
    QTest::newRow("gap ring, still")
        << QStringList{"--drift", "0/10"} << "45.000 rpm, 0.000 %, 0.00 cents";
    // 400 bands, 3 pitches a flash: 3 bands a second are 1 % fast.
    QTest::newRow("fine ring") << QStringList{"--fine", "--drift", "30/10"}
                               << "45.450 rpm, +1.000 %, +17.23 cents";
    // The -1 % ring of 33 1/3 stands at 33.000: still, the platter is 1 % slow.
    QTest::newRow("check ring") << QStringList{"--type",  "1",   "--check", "-1,0,1",
                                               "--drift", "0/5", "--ring",  "1"}
                                << "33.000 rpm, -1.000 %, -17.40 cents";
}

void TestExportCheck::drift()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, line);
    const Run run = exporter(arguments);
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(QString::fromUtf8(run.out), line + QLatin1Char('\n'));
    QVERIFY(QDir(dir->path()).isEmpty());

    // The same reading in the --info object.
    const QJsonObject drift = infoOf(arguments).value("drift").toObject();
    const QStringList figures = line.split(QStringLiteral(", "));
    QCOMPARE(QString::number(drift.value("platterRpm").toDouble(), 'f', 3) + " rpm", figures[0]);
    // Compared as whole hundredths, since the JSON figure may carry more digits than the printed
    // line: "+17.23 cents" becomes 1723.
    QCOMPARE(qRound64(drift.value("cents").toDouble() * 100),
             qRound64(figures[2].section(' ', 0, 0).toDouble() * 100));
    QVERIFY(drift.value("advice").toString().contains("pitch"));
}

// A check-ring file read back from its pixels: each ring's wedges outside its gap, and
// dark label strokes inside it.
void TestExportCheck::fileReadBack()
{
    const QStringList arguments{"--type", "1",    "--check", "-1,0,1",
                                "--size", "2048", "--dpi",   "300"};
    const Run run = exporter(arguments + QStringList{"check.png"});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);
    const QImage image(dir->filePath("check.png"));
    QCOMPARE(image.size(), QSize(2048, 2048));

    const QJsonArray rings = infoOf(arguments).value("rings").toArray();
    QCOMPARE(rings.size(), 3);
    // Whole-number division gives 37, so the circles read below have radii 950, 857.5 and 765, one
    // within each ring.
    const int unit = 300 / 8;
    for (int k = 0; k < rings.size(); ++k) {
        const QJsonObject ring = rings[k].toObject();
        // In degrees: 360 / 181.82 = 1.98 for the -1 % ring. The gap is centred on angle 0, hence
        // half its width to either side.
        const double pitch = 360 / ring.value("exactBands").toDouble();
        const double halfGap = ring.value("gapPitches").toInt() * pitch / 2;
        int outside = 0;
        int inside = 0;
        for (const ringprobe::Run &dark :
             ringprobe::darkRuns(image, {1024, 1024}, 1024 - unit * (2.5 * k + 2))) {
            // Angles past 180 turn negative, 359 into -1, so that both halves of the gap pass the
            // one test on the absolute value.
            const double from = dark.from > 180 ? dark.from - 360 : dark.from;
            (std::abs(from) < halfGap ? inside : outside) += 1;
        }
        QCOMPARE(outside, ring.value("bands").toInt());
        QVERIFY2(inside > 0, qPrintable(ring.value("label").toString())); // the label's strokes
        // The gap must cost more than one band: with 181.82 exact, at most 180 may be drawn.
        QVERIFY(ring.value("bands").toInt() < ring.value("exactBands").toDouble() - 1);
    }
}

void TestExportCheck::badValues_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("eight on the file")
        << QStringList{"--check", "-4,-3,-2,-1,0,1,2,3", "a.png"}
        << "--check: 8 speed-check rings do not fit on a disc of 4096 pixels at 600 dpi with the "
           "title \u201c45 rpm @ 50 Hz\u201d: at most 7 do";
    // At 100 flashes a second, 100 bands a second backwards cancel the rotation altogether. -150
    // is also beyond the 50 of the next row, so this row fixes which of the two messages wins.
    QTest::newRow("drift past a standstill")
        << QStringList{"--dual", "--drift", "-150/1", "--ring", "2"}
        << "--drift: \"-150/1\" would mean a platter standing still or turning backwards: ring "
           "2 drifts less than 100 bands a second against the rotation";
    // Half a band a flash is the limit: beyond it the pattern seems to drift the other way.
    QTest::newRow("drift faster than can be seen")
        << QStringList{"--drift", "1000/1"}
        << "--drift: \"1000/1\" is faster than a drift can be seen: at 100 flashes a second ring "
           "1 shows at most 50 bands a second either way";
}

void TestExportCheck::badValues()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    verifyUsageError(exporter(arguments), message + QLatin1Char('\n'), dir->path());
}

void TestExportCheck::helpAndManualNameTheOptions()
{
    verifyExplained({"check", "drift", "ring"}, {"--check -1,-0.5,0,0.5,1"});
}

// Supplies main() with a QCoreApplication, so no display is needed. The .moc include has to follow
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestExportCheck)
#include "tst_exportcheck.moc"
