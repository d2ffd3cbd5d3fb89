#include "clicks.h"
#include "clicktrain.h"

#include <QTest>
#include <cmath>
#include <numeric>

// Speed from lock-groove clicks, on click trains made from the physics (clicktrain.h).
//
// Worked figures for the main case, 30 turns at 45 × 1.001 = 45.045 rpm:
//   T = 60 / 45.045 = 1.332001 s a turn, N T = 39.960 s from the first click to the last.
//   With σ_t = 50 µs of timing jitter the mean's error is √2 σ_t / (N T) = 1.77 ppm (RMS),
//   so ±20 ppm holds with room for the noise's part; the per-turn speeds scatter by
//   √2 σ_t / T = 53.1 ppm, 0.002391 rpm.
//   Without jitter or noise the mean is limited by the sub-sample timing alone: ±5 ppm.
class TestClicks : public QObject
{
    Q_OBJECT

private slots:
    void readsTheSpeed_data();
    void readsTheSpeed();
    void scatterIsTheJitters();
    void crackleAroundTheGroove();
    void refuses_data();
    void refuses();
    void streamsInAnyBlocks();
};

namespace {

meter::ClickReading measure(const MadeTrain &made, double rate, double nominalRpm,
                            std::size_t block = 4800)
{
    meter::ClickTimer timer({rate, nominalRpm});
    const std::span<const float> all(made.samples);
    for (std::size_t at = 0; at < all.size(); at += block)
        timer.push(all.subspan(at, std::min(block, all.size() - at)));
    return timer.reading();
}

ClickTrain lockGroove(double rate, double rpm, int turns)
{
    ClickTrain train;
    train.rate = rate;
    train.rpm = rpm;
    train.turns = turns;
    return train;
}

} // namespace

Q_DECLARE_METATYPE(ClickTrain)

void TestClicks::readsTheSpeed_data()
{
    QTest::addColumn<ClickTrain>("train");
    QTest::addColumn<double>("nominalRpm");
    QTest::addColumn<double>("ppm"); // the mean within this of the truth
    QTest::addColumn<int>("turns");  // timed and used
    QTest::addColumn<int>("missing");
    QTest::addColumn<int>("doubled");

    ClickTrain clean = lockGroove(48000, 45.0 * 1.001, 30);
    QTest::newRow("45 rpm +0.1 %, clean") << clean << 45.0 << 5.0 << 30 << 0 << 0;

    ClickTrain real = clean;
    real.noiseDb = 20;
    real.jitterSeconds = 50e-6;
    QTest::newRow("45 rpm +0.1 %, noise 20 dB under, 50 us jitter")
        << real << 45.0 << 20.0 << 30 << 0 << 0;

    // Click 10 missing takes turns 9 and 10 with it; click 20 doubled, turns 19 and 20.
    ClickTrain gaps = real;
    gaps.missing = {10};
    gaps.doubled = {20};
    QTest::newRow("a missing and a doubled click") << gaps << 45.0 << 20.0 << 26 << 1 << 1;

    // The end of a side before the lock groove: 20 s of crackle, five clicks of the same
    // cartridge a second at random, some as loud as the groove's.
    ClickTrain lateGroove = real;
    lateGroove.lead = 20;
    std::mt19937_64 random(11);
    for (int k = 0; k < 100; ++k)
        lateGroove.crackle.push_back(19.5 * double(random() >> 11) / 9007199254740992.0);
    QTest::newRow("after 20 s of crackle") << lateGroove << 45.0 << 20.0 << 30 << 0 << 0;

    // 33⅓ × (1 − 0.0005) at 44.1 kHz, a 4.5 kHz click, with hum as loud as the click.
    ClickTrain third = lockGroove(44100, 100.0 / 3 * (1 - 0.0005), 20);
    third.noiseDb = 20;
    third.jitterSeconds = 50e-6;
    third.clickHz = 4500;
    third.humAmplitude = 0.5;
    QTest::newRow("33 1/3 rpm -0.05 %, 44.1 kHz, hum")
        << third << 100.0 / 3 << 20.0 << 20 << 0 << 0;

    ClickTrain shellac = lockGroove(96000, 78.26, 40);
    QTest::newRow("78.26 rpm, 96 kHz, clean") << shellac << 78.26 << 5.0 << 40 << 0 << 0;

    ClickTrain shellacReal = shellac;
    shellacReal.noiseDb = 20;
    shellacReal.jitterSeconds = 50e-6;
    shellacReal.clickHz = 2000;
    QTest::newRow("78.26 rpm, 2 kHz click, noise and jitter")
        << shellacReal << 78.26 << 20.0 << 40 << 0 << 0;

    // 8 % slow is within the ±10 % a period may be off: a reading, not a refusal.
    // Speeding up by 0.06 % a minute (a motor warming up) over 60 turns at 45 rpm: the drift
    // reads +0.06 % a minute against 45 rpm, and the mean is the clicks' own, 60 turns over
    // the time from the first to the last.
    ClickTrain warming = lockGroove(48000, 45.0, 60);
    warming.driftPerMinute = 0.0006;
    QTest::newRow("45 rpm drifting +0.06 % a minute") << warming << 45.0 << 5.0 << 60 << 0 << 0;

    ClickTrain slow = lockGroove(48000, 45.0 * 0.92, 10);
    QTest::newRow("45 rpm 8 % slow") << slow << 45.0 << 5.0 << 10 << 0 << 0;
}

void TestClicks::readsTheSpeed()
{
    QFETCH(ClickTrain, train);
    QFETCH(double, nominalRpm);
    QFETCH(double, ppm);
    QFETCH(int, turns);
    QFETCH(int, missing);
    QFETCH(int, doubled);

    const MadeTrain made = makeClickTrain(train);
    const meter::ClickReading r = measure(made, train.rate, nominalRpm);
    QCOMPARE(r.refusal, meter::ClickRefusal::None);
    QCOMPARE(r.turns, turns);
    QCOMPARE(r.missingClicks, missing);
    QCOMPARE(r.doubledClicks, doubled);
    QCOMPARE(r.turnsLeftOut, train.turns - turns);
    QCOMPARE(int(r.perTurn.size()), turns);

    const double truth = 60 * train.turns / (made.clickSeconds.back() - made.clickSeconds.front());
    const double expected = train.driftPerMinute == 0 ? train.rpm : truth;
    const double error = 1e6 * (r.rpm / expected - 1);
    qInfo("mean %.6f rpm against %.6f: %+.2f ppm; sd %.6f rpm; uncertainty %.5f %%; drift "
          "%+.5f %%/min",
          r.rpm, expected, error, r.rpmSd, r.uncertaintyPercent, r.driftPercentPerMinute);
    QVERIFY2(std::abs(error) <= ppm, qPrintable(QString::number(error) + " ppm"));
    QVERIFY(std::abs(r.speedErrorPercent - 100 * (expected / nominalRpm - 1)) <= ppm * 1e-4);
    QVERIFY(r.rpmMin <= r.rpm && r.rpm <= r.rpmMax);
    // The drift made, with the jitter's scatter. The per-turn speeds' slope over n turns of T
    // seconds then scatters by 12 σ_t / (√2 T² n²) (relative, a second): 0.0015 % a minute for the
    // main case. Five times that, or 1e-4 % a minute without jitter.
    const double T = 60 / train.rpm, n = train.turns;
    const double driftSd = 100 * 60 * 12 * train.jitterSeconds / (std::sqrt(2.0) * T * T * n * n);
    QVERIFY2(std::abs(r.driftPercentPerMinute - 100 * train.driftPerMinute) < 1e-4 + 5 * driftSd,
             qPrintable(QString::number(r.driftPercentPerMinute)));
    if (train.jitterSeconds == 0 && !train.noiseDb && train.driftPerMinute == 0)
        QVERIFY2(r.rpmSd / train.rpm < 5e-6, qPrintable(QString::number(r.rpmSd)));
    // Turns are timed from the truth's clicks: the per-turn speed of turn k is 60 / (t₍k+1₎ − t_k).
    for (const meter::ClickTurn &turn : r.perTurn) {
        const auto k = std::size_t(std::floor((turn.atSeconds - train.lead) * train.rpm / 60));
        const double truth = 60 / (made.clickSeconds[k + 1] - made.clickSeconds[k]);
        QVERIFY2(std::abs(turn.rpm / truth - 1) < (train.noiseDb ? 20e-6 : 5e-6),
                 qPrintable(QString("turn %1: %2 against %3").arg(k).arg(turn.rpm).arg(truth)));
    }
}

// The per-turn scatter is √2 σ_t / T and the mean's uncertainty √2 σ_t / (N T). One train of
// 30 turns gives its standard deviation to ±16 % (1σ), so eight trains are pooled: ±5.6 %.
void TestClicks::scatterIsTheJitters()
{
    const double rpm = 45.0 * 1.001;
    const double T = 60 / rpm;
    const double sigma = 50e-6;
    const double expectedSd = rpm * std::sqrt(2.0) * sigma / T;                 // 0.002391 rpm
    const double expectedUncertainty = 100 * std::sqrt(2.0) * sigma / (30 * T); // 0.000177 %
    double sdSquares = 0, uncertaintySquares = 0;
    constexpr int kTrains = 8;
    for (int k = 1; k <= kTrains; ++k) {
        ClickTrain train = lockGroove(48000, rpm, 30);
        train.noiseDb = 20;
        train.jitterSeconds = sigma;
        train.draw = std::uint64_t(k) * 7919;
        const meter::ClickReading r = measure(makeClickTrain(train), train.rate, 45);
        QCOMPARE(r.refusal, meter::ClickRefusal::None);
        sdSquares += r.rpmSd * r.rpmSd;
        uncertaintySquares += r.uncertaintyPercent * r.uncertaintyPercent;
    }
    const double sd = std::sqrt(sdSquares / kTrains);
    const double uncertainty = std::sqrt(uncertaintySquares / kTrains);
    qInfo("sd %.6f rpm against %.6f; uncertainty %.6f %% against %.6f", sd, expectedSd, uncertainty,
          expectedUncertainty);
    QVERIFY2(std::abs(sd / expectedSd - 1) <= 0.2, qPrintable(QString::number(sd)));
    QVERIFY2(std::abs(uncertainty / expectedUncertainty - 1) <= 0.2,
             qPrintable(QString::number(uncertainty)));
}

// The end of a side (20 s of crackle, five a second) before 30 turns of lock groove that
// crackles too (20 more at random): over thirty such recordings, every reading keeps to the
// groove's clicks. Crackle in a turn's window makes it doubled, and a run of crackle that
// happens to keep the period stays off the groove's grid; either way no turn is timed from
// crackle, which would be milliseconds off, hundreds of ppm.
void TestClicks::crackleAroundTheGroove()
{
    for (std::uint64_t k = 1; k <= 30; ++k) {
        ClickTrain train = lockGroove(48000, 45.0 * 1.001, 30);
        train.noiseDb = 20;
        train.jitterSeconds = 50e-6;
        train.lead = 20;
        train.draw = k;
        std::mt19937_64 random(k * 3 + 1);
        const auto uniform = [&] { return double(random() >> 11) / 9007199254740992.0; };
        for (int k = 0; k < 100; ++k)
            train.crackle.push_back(19.5 * uniform());
        for (int k = 0; k < 20; ++k)
            train.crackle.push_back(20 + 40 * uniform());
        const meter::ClickReading r = measure(makeClickTrain(train), train.rate, 45);
        const QByteArray which = "recording " + QByteArray::number(qulonglong(k));
        QVERIFY2(r.refusal == meter::ClickRefusal::None, which);
        QVERIFY2(std::abs(r.rpm / train.rpm - 1) <= 20e-6, which);
        QVERIFY2(r.turns >= 15 && r.doubledClicks <= 20, which);
    }
}

void TestClicks::refuses_data()
{
    QTest::addColumn<ClickTrain>("train");
    QTest::addColumn<double>("nominalRpm");
    QTest::addColumn<meter::ClickRefusal>("refusal");
    QTest::addColumn<double>("foundRpm"); // for a wrong period

    using R = meter::ClickRefusal;
    ClickTrain silence = lockGroove(48000, 45, 30);
    silence.missing.resize(31);
    std::iota(silence.missing.begin(), silence.missing.end(), 0);
    QTest::newRow("silence") << silence << 45.0 << R::NoClicks << 0.0;

    ClickTrain noise = silence;
    noise.noiseDb = 20;
    QTest::newRow("surface noise, no clicks") << noise << 45.0 << R::NoClicks << 0.0;

    // Clicks at random times, two a second: crackle, not a lock groove.
    ClickTrain crackle = noise;
    std::mt19937_64 random(5);
    const double length = crackle.lead + crackle.turns * 60 / crackle.rpm;
    for (int k = 0; k < 2 * length; ++k)
        crackle.crackle.push_back(length * double(random() >> 11) / 9007199254740992.0);
    QTest::newRow("crackle") << crackle << 45.0 << R::NoClicks << 0.0;

    QTest::newRow("two turns") << lockGroove(48000, 45, 2) << 45.0 << R::TooFewTurns << 0.0;

    ClickTrain wrongRpm = lockGroove(48000, 45, 20);
    wrongRpm.noiseDb = 20;
    QTest::newRow("45 rpm read as 33 1/3") << wrongRpm << 100.0 / 3 << R::WrongPeriod << 45.0;
    QTest::newRow("33 1/3 rpm read as 78")
        << lockGroove(48000, 100.0 / 3, 10) << 78.0 << R::WrongPeriod << 100.0 / 3;
    QTest::newRow("45 rpm 12 % slow")
        << lockGroove(48000, 45 * 0.88, 10) << 45.0 << R::WrongPeriod << 45 * 0.88;
}

void TestClicks::refuses()
{
    QFETCH(ClickTrain, train);
    QFETCH(double, nominalRpm);
    QFETCH(meter::ClickRefusal, refusal);
    QFETCH(double, foundRpm);

    const meter::ClickReading r = measure(makeClickTrain(train), train.rate, nominalRpm);
    QCOMPARE(r.refusal, refusal);
    QCOMPARE(r.foundRpm.has_value(), refusal == meter::ClickRefusal::WrongPeriod);
    if (r.foundRpm)
        QVERIFY2(std::abs(*r.foundRpm / foundRpm - 1) < 1e-4,
                 qPrintable(QString::number(*r.foundRpm)));
}

// The reading does not depend on how the samples were cut into blocks.
void TestClicks::streamsInAnyBlocks()
{
    ClickTrain train = lockGroove(48000, 45.0 * 1.001, 12);
    train.noiseDb = 20;
    train.jitterSeconds = 50e-6;
    const MadeTrain made = makeClickTrain(train);
    const meter::ClickReading whole = measure(made, train.rate, 45, made.samples.size());
    for (const std::size_t block : {std::size_t(1), std::size_t(441), std::size_t(65536)}) {
        const meter::ClickReading r = measure(made, train.rate, 45, block);
        QCOMPARE(r.refusal, meter::ClickRefusal::None);
        QCOMPARE(r.turns, whole.turns);
        QCOMPARE(r.rpm, whole.rpm);
    }
}

QTEST_APPLESS_MAIN(TestClicks)
#include "tst_clicks.moc"
