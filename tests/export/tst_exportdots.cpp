#include "exporter.h"
#include "ringprobe.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <numbers>

namespace {

constexpr int kSize = 4096; // at 600 dpi: a unit (1/8 in) is 75 pixels
constexpr double kCentre = kSize / 2.0;
constexpr double kUnit = 75;

// Ring k's outer and inner radii on a 4096-pixel disc at 600 dpi, as the layout puts them:
// insets of (2.5 k + 1) and (2.5 k + 3) units.
double outerRadius(int k)
{
    return kCentre - std::trunc((2.5 * k + 1) * kUnit);
}
double innerRadius(int k)
{
    return kCentre - std::trunc((2.5 * k + 3) * kUnit);
}

QImage written(const QStringList &arguments, const QString &name)
{
    const ProcessRun run = exporter(arguments + QStringList{name});
    if (run.exitCode != 0)
        qWarning() << run.err;
    return QImage(name);
}

} // namespace

// The dot pattern as the exporter writes it: the bars' band counts, dots no wider than their
// ring, and true circles in the vector files.
class TestExportDots : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        QDir::setCurrent(dir->path());
    }
    void sameBandsAsBars_data();
    void sameBandsAsBars();
    void circlesInVectorFiles();
    void badPattern();

private:
    // The curves the content of the PDF the exporter writes with `arguments` draws.
    int curvesInPdf(const QStringList &arguments);
    std::unique_ptr<QTemporaryDir> dir;
};

void TestExportDots::sameBandsAsBars_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QList<double>>("bands"); // per ring, outermost first

    // 6000 / S bands under 100 flashes, 7200 / S under 120.
    QTest::newRow("45 on 50 Hz, with its gap") << QStringList{} << QList<double>{133.33};
    QTest::newRow("33.3 and 45, dual, 50 Hz")
        << QStringList{"--type", "4", "--dual"} << QList<double>{180, 133, 134};
    QTest::newRow("78.26 on 60 Hz")
        << QStringList{"--type", "3", "--hz", "60"} << QList<double>{92.00};
    // 20 bands: a band at the middle of ring 0 is 1898 x pi / 20 = 298 pixels long, wider
    // than the ring's 150: the dots are as wide as the ring.
    QTest::newRow("20 bands") << QStringList{"--type", "6", "--bands", "20"} << QList<double>{20};
}

void TestExportDots::sameBandsAsBars()
{
    QFETCH(QStringList, arguments);
    QFETCH(QList<double>, bands);
    const QImage bars = written(arguments, QStringLiteral("bars.png"));
    const QImage dots =
        written(arguments + QStringList{"--pattern", "dots"}, QStringLiteral("dots.png"));
    QCOMPARE(dots.size(), QSize(kSize, kSize));
    QCOMPARE(written(arguments + QStringList{"--pattern", "bars"}, QStringLiteral("b.png")), bars);

    for (int k = 0; k < int(bands.size()); ++k) {
        const double middle = (outerRadius(k) + innerRadius(k)) / 2;
        const ringprobe::RingReading fromBars =
            ringprobe::readRing(bars, {kCentre, kCentre}, middle, 8);
        const ringprobe::RingReading fromDots =
            ringprobe::readRing(dots, {kCentre, kCentre}, middle, 8);
        QVERIFY2(std::abs(fromDots.bands - bands[k]) < 0.01 &&
                     std::abs(fromDots.bands - fromBars.bands) < 0.01,
                 qPrintable(QStringLiteral("ring %1: dots %2, bars %3")
                                .arg(k)
                                .arg(fromDots.bands)
                                .arg(fromBars.bands)));

        // Band 1's dot, walked along the ray through its middle, 2.5 pitches round: as long
        // across as the band is wide there, and never wider than the ring.
        const double angle = std::numbers::pi * 2.5 / bands[k];
        const auto [start, end] = ringprobe::bandAlong(dots, {kCentre, kCentre}, angle,
                                                       outerRadius(k) + 10, innerRadius(k) - 10);
        QVERIFY(start > 0 && end > 0);
        const double ringWidth = outerRadius(k) - innerRadius(k); // 150
        const double expected = std::min(middle * std::numbers::pi / bands[k], ringWidth);
        QVERIFY2(std::abs((start - end) - expected) <= 2,
                 qPrintable(QStringLiteral("ring %1: %2 to %3, %4 expected")
                                .arg(k)
                                .arg(start)
                                .arg(end)
                                .arg(expected)));
        QVERIFY(start - end < ringWidth);
        QVERIFY(start <= outerRadius(k) + 1 && end >= innerRadius(k) - 1); // a pixel's rounding
    }
}

void TestExportDots::circlesInVectorFiles()
{
    // 131 wedges of the 45 rpm ring with its gap, each a dot 3.1633 in x pi / 133.33 = 0.0745 in
    // across at the middle of ring 0: 715 pixels of the SVG's 9600-dpi grid, a circle of radius
    // 349.5 to the middle of its outline, one 600-dpi pixel (16 of the grid's) wide.
    QCOMPARE(exporter({"--pattern", "dots", "dots.svg"}).exitCode, 0);
    QFile svg(QStringLiteral("dots.svg"));
    QVERIFY(svg.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(svg.readAll());
    const QRegularExpression circle(QStringLiteral("<circle[^>]* r=\"([0-9.]+)\""));
    int count = 0;
    for (const QRegularExpressionMatch &match : circle.globalMatch(text)) {
        ++count;
        QVERIFY2(std::abs(match.captured(1).toDouble() - 349.5) <= 0.5,
                 qPrintable(match.captured(0)));
    }
    QCOMPARE(count, 131);
    QVERIFY(!text.contains(QLatin1String("<ellipse")));

    // In the PDF each dot is a circle of four Bezier curves ("c"), where the bars' shapes are
    // traced by straight lines only.
    QCOMPARE(curvesInPdf({"--pattern", "dots"}), 131 * 4);
    QCOMPARE(curvesInPdf({}), 0);
}

int TestExportDots::curvesInPdf(const QStringList &arguments)
{
    const ProcessRun run = exporter(arguments + QStringList{"disc.pdf"});
    if (run.exitCode != 0)
        return -1;
    QFile file(QStringLiteral("disc.pdf"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray pdf = file.readAll();
    int curves = 0;
    // Every stream, inflated: qUncompress takes zlib data after a 4-byte size it starts with.
    for (qsizetype at = pdf.indexOf("stream\n"); at >= 0; at = pdf.indexOf("stream\n", at)) {
        at += 7;
        const qsizetype end = pdf.indexOf("endstream", at);
        QByteArray packed = QByteArray("\x00\x10\x00\x00", 4) + pdf.mid(at, end - at);
        const QByteArray content = qUncompress(packed);
        for (const QByteArray &line : content.split('\n'))
            curves += line.endsWith(" c");
        at = end;
    }
    return curves;
}

void TestExportDots::badPattern()
{
    const ProcessRun run = exporter({"--pattern", "stripes", "x.png"});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains("--pattern: \"stripes\" is not a pattern; use bars or dots"),
             qPrintable(run.err));
    QVERIFY(!QFile::exists(QStringLiteral("x.png")));
}

QTEST_GUILESS_MAIN(TestExportDots)
#include "tst_exportdots.moc"
