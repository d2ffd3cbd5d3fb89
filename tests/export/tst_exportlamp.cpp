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

// The rings of an --info object in short: bands drawn, "x" and the pitches per flash of a
// fine ring, "g" for a ring with a gap.
QString ringsOf(const QJsonObject &info)
{
    QStringList parts;
    for (const QJsonValue &value : info.value("rings").toArray()) {
        const QJsonObject ring = value.toObject();
        QString part = QString::number(ring.value("bands").toInt());
        if (ring.value("pitchesPerFlash").toInt() > 1)
            part += QStringLiteral("x%1").arg(ring.value("pitchesPerFlash").toInt());
        if (ring.value("gap").toBool())
            part += QLatin1Char('g');
        parts.append(part);
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

// The exporter's lamp, fine-ring, diameter and --info options, run as a script would.
class TestExportLamp : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        QDir::setCurrent(dir->path());
    }
    void info_data();
    void info();
    void files_data();
    void files();
    void diameterInInfo_data();
    void diameterInInfo();
    void badValues_data();
    void badValues();
    void standsAsDrawn_data();
    void standsAsDrawn();
    void legendTooSmallLeftOut_data();
    void legendTooSmallLeftOut();
    void helpNamesEveryOption();

private:
    std::unique_ptr<QTemporaryDir> dir;
};

void TestExportLamp::info_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("title");
    QTest::addColumn<double>("flashes");
    QTest::addColumn<QString>("rings");
    QTest::addColumn<double>("exactBands"); // of ring 0
    QTest::addColumn<double>("achieved");   // of ring 0, to the thousandth
    QTest::addColumn<double>("deviation");  // of ring 0, percent, to the thousandth

    // A ring with a gap is drawn at its exact count and stands still at its target: its
    // deviation is that of the ring as drawn, not of the whole count its text names.
    QTest::newRow("start-up disc")
        << QStringList{} << "45 rpm @ 50 Hz" << 100.0 << "131g" << 133.333 << 45.113 << 0.0;
    QTest::newRow("dual") << QStringList{"--dual"} << "45 rpm @ 50 Hz" << 100.0 << "133 134"
                          << 133.333 << 45.113 << 0.251;
    QTest::newRow("fine") << QStringList{"--fine"} << "45 rpm @ 50 Hz" << 100.0 << "400x3"
                          << 133.333 << 45.0 << 0.0;
    QTest::newRow("LED on 60 Hz, 78.26")
        << QStringList{"--lamp", "led", "--hz", "60", "--type", "3"} << "78.26 rpm @ 60 flashes/s"
        << 60.0 << "46" << 46.001 << 78.261 << 0.001;
    QTest::newRow("strobe at 300") << QStringList{"--lamp", "300"} << "45 rpm @ 300 flashes/s"
                                   << 300.0 << "400" << 400.0 << 45.0 << 0.0;
    QTest::newRow("strobe at 62.5, both, dual")
        << QStringList{"--lamp", "62.5", "--type", "4", "--dual", "--size", "4500"}
        << "33.3 and 45 rpm @ 62.5 flashes/s" << 62.5 << "112 113 83 84" << 112.5 << 33.482
        << 0.446;
    QTest::newRow("custom bands under an LED, default")
        << QStringList{"--lamp", "LED", "--type", "6"} << "33.333 rpm @ 50 flashes/s" << 50.0
        << "90" << 90.0 << 33.333 << 0.0;
    QTest::newRow("custom speed at a strobe's rate")
        << QStringList{"--lamp", "1e3", "--type", "5", "--rpm", "78.26", "--fine"}
        << "78.26 rpm @ 1000 flashes/s" << 1000.0 << "765g" << 766.675 << 78.227 << 0.0;
}

void TestExportLamp::info()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, title);
    QFETCH(double, flashes);
    QFETCH(QString, rings);
    QFETCH(double, exactBands);
    QFETCH(double, achieved);
    QFETCH(double, deviation);

    const Run run = exporter(arguments << "--info");
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.endsWith('\n'));
    QCOMPARE(run.out.count('\n'), 1); // one object on one line
    QJsonParseError error;
    const QJsonObject info = QJsonDocument::fromJson(run.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(info.value("title").toString(), title);
    QCOMPARE(info.value("flashesPerSecond").toDouble(), flashes);
    QCOMPARE(ringsOf(info), rings);
    const QJsonObject ring0 = info.value("rings").toArray().first().toObject();
    QCOMPARE(qRound64(ring0.value("exactBands").toDouble() * 1000), qRound64(exactBands * 1000));
    QCOMPARE(qRound64(ring0.value("achievedRpm").toDouble() * 1000), qRound64(achieved * 1000));
    QCOMPARE(qRound64(ring0.value("deviationPercent").toDouble() * 1000),
             qRound64(deviation * 1000));
    QVERIFY(QDir(dir->path()).isEmpty()); // no FILE, no file
}

void TestExportLamp::standsAsDrawn_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<double>("standing"); // standingRpm of ring 0, to the thousandth
    QTest::addColumn<QString>("drift");   // --drift and the line it prints
    QTest::addColumn<QString>("reading");

    // 60 x 120 / 92 = 78.26087: the 92 whole bands drawn, exact to the thousandths rule.
    // A drift of 1.2 bands a second at 120 flashes: 78.26087 x 1.01 = 79.04348 rpm, which
    // is 1.00112 % above 78.26.
    QTest::newRow("exact by the thousandths, mains")
        << QStringList{"--type", "78.26 rpm", "--hz", "60"} << 78.261 << "1.2/1"
        << "79.043 rpm, +1.001 %, +17.25 cents";
    // The gap ring is drawn at 133.333 bands: it stands still at 45, and 1 band a second at
    // 100 flashes is 45 x 1.01.
    QTest::newRow("a ring with a gap") << QStringList{} << 45.0 << "1/1"
                                       << "45.450 rpm, +1.000 %, +17.23 cents";
    // 400 bands moving 3 pitches a flash: 3 x 60 x 100 / 400.
    QTest::newRow("fine") << QStringList{"--fine"} << 45.0 << "3/1"
                          << "45.450 rpm, +1.000 %, +17.23 cents";
}

// A ring stands still at the speed of the bands it is drawn with, and a drift is read
// from that speed.
void TestExportLamp::standsAsDrawn()
{
    QFETCH(QStringList, arguments);
    QFETCH(double, standing);
    QFETCH(QString, drift);
    QFETCH(QString, reading);

    const Run info = exporter(QStringList(arguments) << "--info");
    QCOMPARE(info.exitCode, 0);
    const QJsonObject ring0 =
        QJsonDocument::fromJson(info.out).object().value("rings").toArray().first().toObject();
    QCOMPARE(qRound64(ring0.value("standingRpm").toDouble() * 1000), qRound64(standing * 1000));
    const Run read = exporter(QStringList(arguments) << "--drift" << drift);
    QCOMPARE(read.exitCode, 0);
    QCOMPARE(QString::fromUtf8(read.out), reading + '\n');
}

void TestExportLamp::legendTooSmallLeftOut_data()
{
    QTest::addColumn<QStringList>("arguments"); // the disc, without --legend and its file
    QTest::addColumn<bool>("drawn");

    // A 7-inch disc at 600 dpi: the legend, six tenths of the title's size, fits whole.
    QTest::newRow("7 in") << QStringList{"--diameter", "7in"} << true;
    // Seven check rings: seven rings' text in a small white centre, which took it only in
    // capitals 0.34 mm tall.
    QTest::newRow("7 in, seven check rings")
        << QStringList{"--diameter", "7in", "--check", "-3,-2,-1,0,1,2,3"} << false;
}

// Text too small to read is not drawn: the legend's line is then left out, the file is the
// disc without it, and the exporter says so.
void TestExportLamp::legendTooSmallLeftOut()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, drawn);
    const QString with = dir->filePath("with.bmp");
    const QString without = dir->filePath("without.bmp");
    const Run run = exporter(QStringList(arguments) << "--legend" << with);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(exporter(QStringList(arguments) << without).exitCode, 0);
    QFile a(with);
    QFile b(without);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    QCOMPARE(a.readAll() != b.readAll(), drawn);
    QCOMPARE(run.err.contains("the legend was left out"), !drawn);
    if (drawn)
        QCOMPARE(run.err, QString());
}

void TestExportLamp::files_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QList<int>>("rings"); // wedges of each ring, counted in the image

    QTest::newRow("LED") << QStringList{"--lamp", "led"} << "a.png" << 4096 << 600
                         << QList<int>{65};
    QTest::newRow("LED, fine") << QStringList{"--lamp", "led", "--fine"} << "b.bmp" << 4096 << 600
                               << QList<int>{200};
    QTest::newRow("strobe, both") << QStringList{"--lamp", "30", "--type", "4"} << "c.png" << 4096
                                  << 600 << QList<int>{54, 40};
    QTest::newRow("diameter 100 mm at 300 dpi") << QStringList{"--diameter", "100", "--dpi", "300"}
                                                << "d.png" << 1181 << 300 << QList<int>{131};
    QTest::newRow("diameter 173.4 mm")
        << QStringList{"--diameter", "173.4"} << "e.png" << 4096 << 600 << QList<int>{131};
    QTest::newRow("7 in with guides and legend")
        << QStringList{"--diameter", "7in", "--guides", "--legend"} << "f.png" << 4200 << 600
        << QList<int>{131};
    QTest::newRow("4 in at 300 dpi") << QStringList{"--diameter", " 4 IN", "--dpi", "300"}
                                     << "g.bmp" << 1200 << 300 << QList<int>{131};
}

void TestExportLamp::diameterInInfo_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<double>("millimetres");

    QTest::newRow("default") << QStringList{} << 173.397; // 4096 / 600 x 25.4
    QTest::newRow("7 in") << QStringList{"--diameter", "7in"} << 177.8;
    QTest::newRow("pixels at 300 dpi") << QStringList{"--size", "2400", "--dpi", "300"} << 203.2;
    // 2952.76 pixels, rounded to 2953: 2953 / 300 x 25.4.
    QTest::newRow("250 mm at 300 dpi")
        << QStringList{"--diameter", "250", "--dpi", "300"} << 250.021;
    // 4133.86 pixels: 4134, not 4133, so 4134 / 600 x 25.4 = 175.006 mm.
    QTest::newRow("175 mm at 600 dpi") << QStringList{"--diameter", "175"} << 175.006;
    // A vector file is drawn at the diameter itself.
    QTest::newRow("175 mm at 75 dpi, PDF")
        << QStringList{"--diameter", "175", "--dpi", "75", "d.pdf"} << 175.0;
    QTest::newRow("250 mm at 300 dpi, tiled")
        << QStringList{"--diameter", "250", "--dpi", "300", "--tile", "A4", "d.pdf"} << 250.0;
    QTest::newRow("175 mm at 75 dpi, PNG")
        << QStringList{"--diameter", "175", "--dpi", "75", "d.png"} << 175.091;
}

void TestExportLamp::diameterInInfo()
{
    QFETCH(QStringList, arguments);
    QFETCH(double, millimetres);
    const Run run = exporter(arguments << "--info");
    QCOMPARE(run.exitCode, 0);
    const QJsonObject info = QJsonDocument::fromJson(run.out).object();
    QCOMPARE(info.value("diameterMm").toDouble(), millimetres);
}

void TestExportLamp::files()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, name);
    QFETCH(int, side);
    QFETCH(int, dpi);
    QFETCH(QList<int>, rings);

    const Run run = exporter(arguments << dir->filePath(name));
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QByteArray());
    const QImage image(dir->filePath(name));
    QCOMPARE(image.size(), QSize(side, side));
    QCOMPARE(qRound(image.dotsPerMeterX() * 0.0254), dpi);
    const double c = side / 2.0;
    for (int ring = 0; ring < rings.size(); ++ring)
        QCOMPARE(int(ringprobe::darkRuns(image, {c, c}, c - dpi / 8 * (2.5 * ring + 2)).size()),
                 rings[ring]);
}

void TestExportLamp::badValues_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message"); // the one line on stderr, after the program name

    QTest::newRow("too many bands for the lamp")
        << QStringList{"--lamp", "300", "--type", "0", "a.png"}
        << "16.66 rpm at 300 flashes/s needs 1080 bands; at most 1000 can be drawn";
    QTest::newRow("info with two files")
        << QStringList{"--info", "a.png", "b.png"} << "FILE: one file only, not 2";
    QTest::newRow("info on a disc too small to write")
        << QStringList{"--diameter", "7", "--info"}
        << "--size: 165 pixels at --dpi 600 is too small for this disc: its rings would cover "
           "the spindle circle or the text; use --size 1594 or more at this dpi";
}

void TestExportLamp::badValues()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    verifyUsageError(exporter(arguments), message + QLatin1Char('\n'), dir->path());
}

void TestExportLamp::helpNamesEveryOption()
{
    verifyExplained({"lamp", "fine", "diameter", "info", "guides", "legend"}, {"Examples:"});
}

QTEST_GUILESS_MAIN(TestExportLamp)
#include "tst_exportlamp.moc"
