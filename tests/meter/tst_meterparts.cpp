// The meter's parts on their own: the ring, the turns, the search's blocks and the statistics.
#include "fourier.h"
#include "ring.h"
#include "search.h"
#include "statistics.h"
#include "turns.h"

#include <QTest>
#include <cmath>
#include <numbers>
#include <random>

Q_DECLARE_METATYPE(meter::BlockKind)

class MeterPartsTest : public QObject
{
    Q_OBJECT
private slots:
    void ringKeepsTheLatest();
    void turns();
    void blocks_data();
    void blocks();
    void statisticsScaleAndTakeBack();
};

void MeterPartsTest::ringKeepsTheLatest()
{
    meter::Ring<int> ring(3);
    QVERIFY(ring.empty());
    for (int i = 1; i <= 5; ++i)
        ring.push(i);
    QVERIFY(ring.full());
    QCOMPARE(ring.ordered(), (std::vector<int>{3, 4, 5}));
    QCOMPARE(ring.front(), 3);
    QCOMPARE(ring.back(), 5);
    ring.popFront();
    ring.push(6);
    ring.push(7); // over the oldest again
    QCOMPARE(ring.ordered(), (std::vector<int>{5, 6, 7}));
    ring.clear();
    QCOMPARE(ring.size(), std::size_t(0));
}

// A phase gaining 1.5 Hz over the mixer for 5 s and 3 Hz from then on, at 100 steps a second
// and a turn of 1.8 s: the mean over the two whole turns to 3.6 s is 1.5 Hz; a second after
// the step the last turn is 0.8 s at 1.5 and 1 s at 3 Hz: (1.2 + 3) / 1.8 = 2.333 Hz; the step
// is found at 5 s, 1.5 Hz before and 3 Hz after it; the speed up to 4.5 s is 1.5 Hz.
void MeterPartsTest::turns()
{
    meter::Turns turns(1.8, 100);
    const double twoPi = 2 * std::numbers::pi;
    for (int i = 0; i <= 600; ++i) {
        const double t = i / 100.0;
        const double phase = twoPi * (1.5 * t + (t > 5 ? 1.5 * (t - 5) : 0));
        turns.add({t, phase});
        if (i == 360) {
            QCOMPARE(turns.wholeTurns(), 2LL);
            QVERIFY(std::abs(*turns.meanHz() - 1.5) < 1e-9);
            QVERIFY(std::abs(*turns.lastTurnHz() - 1.5) < 1e-9);
        }
    }
    QVERIFY2(std::abs(*turns.lastTurnHz() - 4.2 / 1.8) < 1e-6,
             qPrintable(QString::number(*turns.lastTurnHz())));
    QVERIFY(std::abs(*turns.recentHz(0.5) - 3) < 1e-9);
    QVERIFY(std::abs(*turns.meanHzUpTo(4.5) - 1.5) < 1e-9);
    const std::optional<meter::StepFit> fit = turns.fitStep();
    QVERIFY(fit);
    QVERIFY2(std::abs(fit->atSeconds - 5) <= 0.01, qPrintable(QString::number(fit->atSeconds)));
    QVERIFY(std::abs(fit->beforeHz - 1.5) < 1e-3 && std::abs(fit->afterHz - 3) < 1e-3);
}

void MeterPartsTest::blocks_data()
{
    QTest::addColumn<int>("kind"); // 0 silence, 1 DC, 2 noise, 3 sine
    QTest::addColumn<double>("hz");
    QTest::addColumn<meter::BlockKind>("expected");
    QTest::newRow("silence") << 0 << 0.0 << meter::BlockKind::Silent;
    QTest::newRow("a constant") << 1 << 0.0 << meter::BlockKind::Constant;
    QTest::newRow("white noise") << 2 << 0.0 << meter::BlockKind::Noise;
    QTest::newRow("3150 Hz") << 3 << 3150.0 << meter::BlockKind::Tone;
    QTest::newRow("3150 Hz on DC") << 4 << 3150.0 << meter::BlockKind::Tone;
    QTest::newRow("1000 Hz") << 3 << 1000.0 << meter::BlockKind::Elsewhere;
}

void MeterPartsTest::blocks()
{
    QFETCH(int, kind);
    QFETCH(double, hz);
    QFETCH(meter::BlockKind, expected);
    std::vector<float> block(16384);
    std::mt19937 random(3);
    std::normal_distribution<float> noise(0, 0.1f);
    for (std::size_t i = 0; i < block.size(); ++i) {
        const double sine = 0.5 * std::sin(2 * std::numbers::pi * hz * double(i) / 48000);
        block[i] = kind == 1 ? 0.3f : kind == 2 ? noise(random) : kind >= 3 ? float(sine) : 0.0f;
        if (kind == 4)
            block[i] += 0.2f;
    }
    meter::RealFft fft(block.size());
    const meter::BlockReading r = meter::readBlock(block, 48000, 3150, fft);
    QCOMPARE(r.kind, expected);
    if (hz > 0)
        QVERIFY2(std::abs(r.hz - hz) < 0.5, qPrintable(QString::number(r.hz)));
}

// A sine of peak 0.001 sampled finely: 2σ is 0.99692 × its peak, the RMS peak / √2, each
// times the scale asked for; values taken back leave the figures as they were.
void MeterPartsTest::statisticsScaleAndTakeBack()
{
    meter::DeviationStatistics statistics;
    for (int i = 0; i < 100000; ++i) {
        const double x = 0.001 * std::sin(2 * std::numbers::pi * i / 1000.0);
        statistics.add(x, x, x, 0);
    }
    const meter::WowFlutter before = statistics.readings(2);
    QVERIFY(std::abs(before.weighted2Sigma - 2 * 0.99692e-3) < 2e-6);
    QVERIFY(std::abs(before.weightedRms - 2e-3 / std::sqrt(2.0)) < 1e-7);
    for (int i = 0; i < 1000; ++i)
        statistics.add(0.05, 0.05, 0.05, 0.05);
    for (int i = 0; i < 1000; ++i)
        statistics.remove(0.05, 0.05, 0.05, 0.05);
    const meter::WowFlutter after = statistics.readings(2);
    QCOMPARE(statistics.count(), 100000LL);
    QCOMPARE(after.weighted2Sigma, before.weighted2Sigma);
    QVERIFY(std::abs(after.weightedRms - before.weightedRms) < 1e-12);
}

QTEST_APPLESS_MAIN(MeterPartsTest)
#include "tst_meterparts.moc"
