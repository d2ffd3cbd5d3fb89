#include "discdrawing.h"
#include "ringplan.h"
#include "titles.h"

#include <QTest>

using strobe::RingPlan;
using strobe::Selection;

class TestBandModel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs a _data slot first and then calls the slot of the same name once for each row.
    void presets_data();
    void presets();
    void dualSpeedRings();
    void inexactBandCounts();
    void customSpeedLimits_data();
    void customSpeedLimits();
};

void TestBandModel::presets_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("hz");
    QTest::addColumn<double>("bands");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<double>("dualBands");
    QTest::addColumn<double>("rpm");

    // Values must be streamed in the order and with the types of the columns, so whole band counts
    // are written as 360.0, not 360.
    QTest::newRow("16.66 @ 50") << 0 << 50 << 360.0 << true << 360.0 << 16.666666666666668;
    QTest::newRow("33.3 @ 50") << 1 << 50 << 180.0 << true << 180.0 << 33.333333333333336;
    QTest::newRow("45 @ 50") << 2 << 50 << 400.0 / 3 << false << 133.0 << 45.0;
    // 6000 / 78.26 is 76.67, and the dual count is 76: the fraction is dropped, not rounded.
    QTest::newRow("78.26 @ 50") << 3 << 50 << 6000.0 / 78.26 << false << 76.0 << 78.26;
    QTest::newRow("16.66 @ 60") << 0 << 60 << 432.0 << true << 432.0 << 16.666666666666668;
    QTest::newRow("33.3 @ 60") << 1 << 60 << 216.0 << true << 216.0 << 33.333333333333336;
    QTest::newRow("45 @ 60") << 2 << 60 << 160.0 << true << 160.0 << 45.0;
    // 7200 / 78.26 is about 92.001, near enough to whole to count as exact, so even the dual
    // option keeps the fraction.
    QTest::newRow("78.26 @ 60") << 3 << 60 << 7200.0 / 78.26 << true << 7200.0 / 78.26 << 78.26;
    QTest::newRow("33.3 and 45 @ 50, ring 0")
        << 4 << 50 << 180.0 << true << 180.0 << 33.333333333333336;
}

void TestBandModel::presets()
{
    QFETCH(int, type);
    QFETCH(int, hz);
    QFETCH(double, bands);
    QFETCH(bool, exact);
    QFETCH(double, dualBands);
    QFETCH(double, rpm);

    for (const bool dual : {false, true}) {
        const RingPlan ring = strobe::CalcBands(Selection{type, hz, dual}, 0, 0);
        QCOMPARE(ring.rpm, rpm);
        QCOMPARE(ring.gapBands, exact ? 0 : 2);
        QCOMPARE(ring.bands, dual ? dualBands : bands);
        // The disc the window draws starts with that ring.
        QCOMPARE(strobe::planDisc(Selection{type, hz, dual}, 0).rings.front(), ring);
    }
}

void TestBandModel::dualSpeedRings()
{
    const Selection both{strobe::Rpm33And45, 50, true};
    const RingPlan first = strobe::CalcBands(both, 0, 0);
    QCOMPARE(first.rpm, strobe::presetRpm(strobe::Rpm33, 0));
    QCOMPARE(first.gapBands, 0);
    for (const int ring : {1, 2}) {
        const RingPlan later = strobe::CalcBands(both, 0, ring);
        QCOMPARE(later.rpm, 45.0);
        QCOMPARE(later.bands, 133.0);
        QCOMPARE(later.gapBands, 2);
    }
}

// Band counts entered by hand are nearly always exact; the unequal rounding offsets make
// a few of them miss by a thousandth.
void TestBandModel::inexactBandCounts()
{
    QList<int> inexact;
    for (int bands = 1; bands <= 500; ++bands) {
        const RingPlan ring = strobe::CalcBands(Selection{strobe::CustomBands, 50, false},
                                                strobe::rpmForBands(bands, 50), 0);
        QCOMPARE(static_cast<long long>(ring.bands + 0.5), bands);
        if (ring.gapBands != 0)
            inexact.append(bands);
    }
    const QList<int> expected{49,  169, 202, 215, 230, 295, 303, 307,
                              349, 437, 463, 467, 470, 473, 491};
    QCOMPARE(inexact, expected);
    QCOMPARE(strobe::speedText(strobe::rpmForBands(49, 50)), QStringLiteral("122.449 rpm"));
}

void TestBandModel::customSpeedLimits_data()
{
    QTest::addColumn<double>("rpm");
    QTest::addColumn<int>("hz");
    QTest::addColumn<double>("bands");
    QTest::newRow("10 rpm @ 50") << 10.0 << 50 << 600.0;
    QTest::newRow("10 rpm @ 60") << 10.0 << 60 << 720.0;
    QTest::newRow("500 rpm @ 50") << 500.0 << 50 << 12.0;
    // 7200 / 500 = 14.4: without the dual option the count stays fractional.
    QTest::newRow("500 rpm @ 60") << 500.0 << 60 << 14.4;
}

void TestBandModel::customSpeedLimits()
{
    QFETCH(double, rpm);
    QFETCH(int, hz);
    QFETCH(double, bands);
    const RingPlan ring = strobe::CalcBands(Selection{strobe::CustomRpm, hz, false}, rpm, 0);
    QCOMPARE(ring.rpm, rpm); // a custom speed is only read
    QCOMPARE(ring.bands, bands);
}

// No application object is created, so tests added here cannot rely on one.
QTEST_APPLESS_MAIN(TestBandModel)
#include "tst_bandmodel.moc"
