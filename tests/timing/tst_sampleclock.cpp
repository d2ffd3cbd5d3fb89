#include "referenceclock.h"
#include "sampleclock.h"

#include <QTest>
#include <cmath>
#include <random>

namespace {

constexpr double kRate = 48000;

// A card `ppm` fast that takes 480 frames every 10 ms of its own clock, each count read
// `jitter` seconds (normal, standard deviation) off its true time, after a start-up burst
// that fills a 0.5 s buffer at once; returns the fit over `seconds`. With `pause`, the
// sound system waits that long after the burst before it starts the stream, and each
// delivery is made of reads of 160 frames.
std::optional<timing::ClockReading> run(double ppm, double jitter, double seconds,
                                        unsigned draw = 1, double pause = 0)
{
    std::mt19937_64 random(draw);
    // A normal distribution needs a spread above zero: without jitter nothing is drawn.
    std::normal_distribution<double> scatter(0, jitter > 0 ? jitter : 1);
    const auto late = [&] { return jitter > 0 ? scatter(random) : 0.0; };
    timing::SampleClockFit fit(kRate);
    const double t0 = 1234.5; // a reference clock does not start at zero
    for (int i = 1; i <= 50; ++i)
        fit.add(t0 + i * 1e-4, std::int64_t(i) * 480);
    const double trueRate = kRate * (1 + ppm * 1e-6);
    const std::int64_t burst = 24000;
    for (std::int64_t frames = burst + 480; frames - burst <= seconds * kRate; frames += 480) {
        const double t = t0 + pause + double(frames - burst) / trueRate + 0.005 + late();
        if (pause == 0) {
            fit.add(t, frames);
            continue;
        }
        for (int read = 1; read <= 3; ++read)
            fit.add(t + read * 1e-5, frames - 480 + read * 160);
    }
    return fit.reading();
}

// The standard error of the slope as PHYSICS works it: sigma sqrt(12 Delta) / T^1.5.
double expectedUncertaintyPpm(double jitter, double seconds)
{
    return jitter * std::sqrt(12 * 0.01) / std::pow(seconds, 1.5) * 1e6;
}

} // namespace

// The sample-clock fit on made-up arrival times of a card with a known offset.
class TestSampleClock : public QObject
{
    Q_OBJECT

private slots:
    void findsTheOffset_data();
    void findsTheOffset();
    void errorShrinksAsTheRunLengthens();
    void needsCountsPastTheStartUp();
    void namesItsReference();
};

void TestSampleClock::findsTheOffset_data()
{
    QTest::addColumn<double>("ppm");
    QTest::addColumn<double>("jitter");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<double>("pause");
    QTest::newRow("+37 ppm, no jitter, 20 s") << 37.0 << 0.0 << 20.0 << 0.0;
    QTest::newRow("-2000 ppm (-0.2 %), no jitter, 20 s") << -2000.0 << 0.0 << 20.0 << 0.0;
    QTest::newRow("+37 ppm, 3 ms jitter, 60 s") << 37.0 << 0.003 << 60.0 << 0.0;
    QTest::newRow("-120 ppm, 3 ms jitter, 300 s") << -120.0 << 0.003 << 300.0 << 0.0;
    QTest::newRow("+5 ppm, 1 ms jitter, 600 s") << 5.0 << 0.001 << 600.0 << 0.0;
    QTest::newRow("+37 ppm, no jitter, 20 s, 1.9 s pause, split reads")
        << 37.0 << 0.0 << 20.0 << 1.9;
    QTest::newRow("-120 ppm, 3 ms jitter, 60 s, 1.9 s pause, split reads")
        << -120.0 << 0.003 << 60.0 << 1.9;
}

void TestSampleClock::findsTheOffset()
{
    QFETCH(double, ppm);
    QFETCH(double, jitter);
    QFETCH(double, seconds);
    QFETCH(double, pause);
    const std::optional<timing::ClockReading> reading = run(ppm, jitter, seconds, 1, pause);
    QVERIFY(reading);
    // The start-up second is left out, after the pause if any; the rest fitted, a point a
    // delivery.
    QVERIFY2(std::abs(reading->seconds - (seconds - 1)) < 0.05,
             qPrintable(QString::number(reading->seconds)));
    QVERIFY(reading->points > std::size_t((seconds - 1) * (jitter > 0 ? 90 : 99)));
    QVERIFY(reading->points < std::size_t((seconds - 1) * 101));
    if (jitter == 0) {
        QVERIFY2(std::abs(reading->ppm - ppm) < 1e-3, qPrintable(QString::number(reading->ppm)));
        QVERIFY(reading->uncertaintyPpm < 1e-3);
        return;
    }
    const double expected = expectedUncertaintyPpm(jitter, seconds - 1);
    QVERIFY2(
        std::abs(reading->uncertaintyPpm - expected) < 0.1 * expected,
        qPrintable(QStringLiteral("%1 against %2").arg(reading->uncertaintyPpm).arg(expected)));
    QVERIFY2(std::abs(reading->ppm - ppm) < 4 * expected,
             qPrintable(QStringLiteral("%1 ppm").arg(reading->ppm)));
}

void TestSampleClock::errorShrinksAsTheRunLengthens()
{
    // Twenty runs each of 61 and 301 s: the fits scatter as their stated errors say, and
    // those fall as T^-1.5 (about 2.2 ppm over a minute, 0.2 over five).
    for (const double seconds : {61.0, 301.0}) {
        double sum = 0, sumSquares = 0, stated = 0;
        const int runs = 20;
        for (int i = 0; i < runs; ++i) {
            const std::optional<timing::ClockReading> reading = run(50, 0.003, seconds, 100 + i);
            QVERIFY(reading);
            sum += reading->ppm;
            sumSquares += reading->ppm * reading->ppm;
            stated += reading->uncertaintyPpm / runs;
        }
        const double mean = sum / runs;
        const double sd = std::sqrt((sumSquares - runs * mean * mean) / (runs - 1));
        const double expected = expectedUncertaintyPpm(0.003, seconds - 1);
        QVERIFY2(std::abs(stated - expected) < 0.1 * expected, qPrintable(QString::number(stated)));
        // A standard deviation of 20 runs lies within about +-35 % of the truth.
        QVERIFY2(sd > 0.6 * expected && sd < 1.5 * expected, qPrintable(QString::number(sd)));
        QVERIFY(std::abs(mean - 50) < 3 * expected / std::sqrt(runs) + 1e-9);
    }
    QVERIFY(expectedUncertaintyPpm(0.003, 60) > 2.1 && expectedUncertaintyPpm(0.003, 60) < 2.4);
}

void TestSampleClock::needsCountsPastTheStartUp()
{
    timing::SampleClockFit fit(kRate);
    fit.add(10.0, 0);
    fit.add(10.5, 48000); // the burst
    fit.add(10.99, 48480);
    QVERIFY(!fit.reading());
    fit.add(11.0, 48960);
    fit.add(11.01, 49440);
    QVERIFY(!fit.reading());
    fit.add(11.02, 49920);
    const std::optional<timing::ClockReading> reading = fit.reading();
    QVERIFY(reading);
    QCOMPARE(reading->points, std::size_t(3));
    QVERIFY(std::abs(reading->ppm) < 1e-6);
}

void TestSampleClock::namesItsReference()
{
    const timing::ReferenceClock ntp(true), raw(false);
    QCOMPARE(QString::fromLatin1(ntp.name()), QStringLiteral("CLOCK_MONOTONIC"));
    QCOMPARE(QString::fromLatin1(raw.name()), QStringLiteral("CLOCK_MONOTONIC_RAW"));
    QVERIFY(QString::fromStdString(raw.description()).contains(QStringLiteral("not synchronised")));
    QCOMPARE(timing::ReferenceClock::chosen().ntpSynchronised(), timing::ntpSynchronised());
    // Both run at a second a second, near enough: 50 ms on each.
    for (const timing::ReferenceClock &clock : {ntp, raw}) {
        const double start = clock.now();
        QTest::qSleep(50);
        const double elapsed = clock.now() - start;
        QVERIFY2(elapsed > 0.049 && elapsed < 0.5, qPrintable(QString::number(elapsed)));
    }
}

QTEST_GUILESS_MAIN(TestSampleClock)
#include "tst_sampleclock.moc"
