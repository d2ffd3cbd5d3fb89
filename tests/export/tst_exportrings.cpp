#include "exporter.h"
#include "ringprobe.h"
#include "usageerror.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

QJsonArray ringsOf(const QStringList &arguments)
{
    const ProcessRun run = exporter(arguments + QStringList{"--info"});
    if (run.exitCode != 0)
        qWarning() << run.err;
    return QJsonDocument::fromJson(run.out).object().value("rings").toArray();
}

} // namespace

// Several speeds and lamp test rings as the exporter writes them: band counts and labels read
// back from the pixels, --info, and how many rings a disc holds.
class TestExportRings : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        QDir::setCurrent(dir->path());
    }
    void readBack_data();
    void readBack();
    void info();
    void fitLimits_data();
    void fitLimits();
    void badValues_data();
    void badValues();
    void helpAndManualNameTheOptions();

private:
    std::unique_ptr<QTemporaryDir> dir;
};

void TestExportRings::readBack_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<double>("ringWidth"); // in units of 1/8 in
    QTest::addColumn<double>("within");    // bands
    QTest::addColumn<QList<double>>("bands");

    // n = 60 x F / S: under 100 flashes 6000 / S.
    QTest::newRow("33 1/3, 45, 78.26 on 50 Hz")
        << QStringList{"--speeds", "33.3333333,45,78.26"} << 600 << 2.0 << 0.01
        << QList<double>{180.00, 133.33, 76.67};
    // One ring for each of 50, 60, 100 and 120 flashes: 60 x F / 33 1/3 = 1.8 F.
    QTest::newRow("lamp test, 33 1/3") << QStringList{"--type", "1", "--lamp-test"} << 600 << 2.0
                                       << 0.01 << QList<double>{90, 108, 180, 216};
    QTest::newRow("lamp test, 45") << QStringList{"--type", "2", "--lamp-test"} << 600 << 2.0
                                   << 0.01 << QList<double>{66.67, 80, 133.33, 160};
    QTest::newRow("lamp test, 78.26") << QStringList{"--type", "3", "--lamp-test"} << 600 << 2.0
                                      << 0.01 << QList<double>{38.33, 46.00, 76.67, 92.00};
    // Twelve speeds on a 300 mm disc with bands of 1/8 in, at 300 dpi (3543 pixels): 720 bands
    // on ring 0 are 15 pixels a pitch, read to 0.05.
    QTest::newRow("twelve on 300 mm, narrow")
        << QStringList{"--speeds",
                       "8.3333333,16,16.6666667,33.3333333,45,70.59,71.29,76.59,77.92,78,78.26,80",
                       "--diameter",
                       "300",
                       "--dpi",
                       "300",
                       "--ring-width",
                       "0.125in"}
        << 300 << 1.0 << 0.05 << QList<double>{720.00, 375.00, 360.00, 180.00, 133.33, 85.00,
                                               84.16,  78.34,  77.00,  76.92,  76.67,  75.00};
}

// Each ring's band count from the spacing of its wedges, and its label's strokes in its gap.
void TestExportRings::readBack()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, dpi);
    QFETCH(double, ringWidth);
    QFETCH(double, within);
    QFETCH(QList<double>, bands);
    const ProcessRun run = exporter(arguments + QStringList{"rings.png"});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);
    const QImage image(dir->filePath("rings.png"));
    QVERIFY(!image.isNull());
    const double centre = image.width() / 2.0;
    const QJsonArray rings = ringsOf(arguments);
    QCOMPARE(rings.size(), bands.size());
    const double unit = dpi / 8;
    for (qsizetype k = 0; k < bands.size(); ++k) {
        const QJsonObject ring = rings[k].toObject();
        // Past the gap, which --info gives in pitches, and a degree more.
        const double skip = ring.value("gapPitches").toInt() * 180 / bands[k] + 1;
        // The middle of band k: (w + 1/2) k + 1 + w / 2 units in from the edge.
        const double radius = centre - unit * ((ringWidth + 0.5) * k + 1 + ringWidth / 2);
        const ringprobe::RingReading reading =
            ringprobe::readRing(image, {centre, centre}, radius, skip);
        QVERIFY2(std::abs(reading.bands - bands[k]) < within,
                 qPrintable(QStringLiteral("ring %1: %2 bands").arg(k).arg(reading.bands)));
        QVERIFY2(reading.label, qPrintable(ring.value("label").toString()));
    }
}

// 77.92 rpm on 60 Hz: 60 x 120 / 77.92 = 92.402 bands, standing at 77.92 itself.
void TestExportRings::info()
{
    const QJsonArray rings = ringsOf({"--hz", "60", "--speeds", "77.92"});
    QCOMPARE(rings.size(), 1);
    const QJsonObject ring = rings[0].toObject();
    QCOMPARE(QString::number(ring.value("exactBands").toDouble(), 'f', 3), "92.402");
    QCOMPARE(QString::number(ring.value("standingRpm").toDouble(), 'f', 3), "77.920");
    QCOMPARE(ring.value("label").toString(), "77.92 rpm");
    QCOMPARE(ring.value("flashesPerSecond").toDouble(), 120);
    QVERIFY(ring.value("gap").toBool());
    // The gap holds the label: fewer wedges than the whole bands.
    QVERIFY(ring.value("bands").toInt() <= 92 - ring.value("gapPitches").toInt() + 1);
    QVERIFY(ring.value("gapPitches").toInt() >= 2);

    // The lamp test rings name their rates and the lamps that flash at them.
    QStringList labels;
    for (const QJsonValue &value : ringsOf({"--lamp-test"}))
        labels.append(value.toObject().value("label").toString());
    QCOMPARE(labels,
             (QStringList{"50 flashes/s: 50 Hz mains, cheap or half-wave LED drivers",
                          "60 flashes/s: 60 Hz mains, cheap or half-wave LED drivers",
                          "100 flashes/s: 50 Hz mains, neon, fluorescent, most LED bulbs",
                          "120 flashes/s: 60 Hz mains, neon, fluorescent, most LED bulbs"}));
}

void TestExportRings::fitLimits_data()
{
    QTest::addColumn<QStringList>("target");
    QTest::addColumn<int>("least"); // the limit lies from here
    QTest::addColumn<int>("most");  // to here

    // 472 pixels at 96 dpi, 12 a unit: ring k's white centre has a radius of 236 - Trunc((2.5 k
    // + 3) x 12), 110 for ring 3 and 80 for ring 4. The title, 10 points (13.3 pixels high, its
    // cell three lines over the middle, 40 to 53 up), is 130 to 190 pixels wide: its far
    // corners lie 82 to 108 pixels off the middle, inside ring 3's centre, not ring 4's.
    QTest::newRow("window") << QStringList{"--size", "472", "--dpi", "96"} << 4 << 4;
    // 4096 at 600 dpi: 80 points, 107 pixels high, 320 to 427 up, 1000 to 1300 wide: 620 to
    // 772 off the middle. Ring 5's centre is 2048 - 1162 = 886, ring 6's 698, ring 7's 511.
    QTest::newRow("file") << QStringList{} << 6 << 7;
    // 300 mm at 600 dpi, 7086 pixels, bands of 1/8 in: ring k's centre is 3543 - Trunc((1.5 k
    // + 2) x 75) from the middle, 3543 - 2737 = 806 for ring 23, 693 for ring 24 and 581 for
    // ring 25: 24 or 25 hold the title. (The spindle circle's box, 3459 in, would allow 30.)
    QTest::newRow("300 mm, narrow")
        << QStringList{"--diameter", "300", "--ring-width", "0.125in"} << 24 << 25;
    // With bands of 1/4 in: 3543 - Trunc((2.5 k + 3) x 75), 881 for ring 13, 693 for 14, 506
    // for 15.
    QTest::newRow("300 mm") << QStringList{"--diameter", "300"} << 14 << 15;
}

// One ring more than the disc holds is refused with the limit and the speed left out; as
// many as it holds are written.
void TestExportRings::fitLimits()
{
    QFETCH(QStringList, target);
    QFETCH(int, least);
    QFETCH(int, most);
    QStringList speeds;
    for (int i = 0; i < 40; ++i)
        speeds.append(QString::number(20 + i));
    const ProcessRun run = exporter(target + QStringList{"--speeds", speeds.join(','), "a.png"});
    QCOMPARE(run.exitCode, 2);
    const QRegularExpression pattern(
        "^ringlume-export: --speeds: 40 speed rings do not fit on a disc of \\d+ pixels at "
        "\\d+ dpi with the title \u201cSeveral speeds @ 50 Hz\u201d: at most (\\d+) do; the "
        "first left out is (\\d+) rpm\n$");
    const QRegularExpressionMatch match = pattern.match(run.err);
    QVERIFY2(match.hasMatch(), qPrintable(run.err));
    const int fit = match.captured(1).toInt();
    QVERIFY2(fit >= least && fit <= most, qPrintable(run.err));
    QCOMPARE(match.captured(2).toInt(), 20 + fit);
    QVERIFY(QDir(dir->path()).isEmpty());

    // As many as fit are drawn.
    const QStringList held = target + QStringList{"--speeds", speeds.mid(0, fit).join(',')};
    QCOMPARE(ringsOf(held).size(), fit);
}

void TestExportRings::badValues_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("not a speed") << QStringList{"--speeds", "45,fast", "a.png"}
                                 << "--speeds: \"fast\" is not a number; use speeds in rpm from 8 "
                                    "to 500, separated by commas, with a point as the decimal "
                                    "separator";
    QTest::newRow("too slow") << QStringList{"--speeds", "45,7", "a.png"}
                              << "--speeds: \"7\" rpm lies outside 8 to 500 rpm";
    // 8 rpm under a 300 flashes/s strobe: 60 x 300 / 8 = 2250 bands.
    QTest::newRow("too many bands")
        << QStringList{"--speeds", "45,8", "--lamp", "300", "a.png"}
        << "8 rpm at 300 flashes/s needs 2250 bands; at most 1000 can be drawn\n";
    QTest::newRow("with check rings") << QStringList{"--speeds", "45", "--check", "0", "a.png"}
                                      << "--speeds: not with --check; give one list of rings\n";
    QTest::newRow("lamp test with speeds")
        << QStringList{"--speeds", "45", "--lamp-test", "a.png"}
        << "--lamp-test: not with --check or --speeds; give one list of rings\n";
    QTest::newRow("lamp test, two speeds")
        << QStringList{"--type", "4", "--lamp-test", "a.png"}
        << "--lamp-test: \"33.3 and 45 rpm\" has two speeds; lamp test rings are for a disc of "
           "one\n";
    QTest::newRow("ring too narrow") << QStringList{"--ring-width", "3", "a.png"}
                                     << "--ring-width: \"3\" is not a width from 3.175 to 6.35 "
                                        "mm (1/8 to 1/4 in)\n";
    QTest::newRow("ring too wide") << QStringList{"--ring-width", "0.26in", "a.png"}
                                   << "--ring-width: \"0.26in\" is not a width from 3.175 to "
                                      "6.35 mm (1/8 to 1/4 in)\n";
}

void TestExportRings::badValues()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    verifyUsageError(exporter(arguments), message, dir->path());
}

void TestExportRings::helpAndManualNameTheOptions()
{
    verifyExplained({"speeds", "lamp-test", "ring-width"});
}

QTEST_GUILESS_MAIN(TestExportRings)
#include "tst_exportrings.moc"
