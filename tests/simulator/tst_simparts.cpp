/*
 * Checks two numeric parts of the simulator against slow, direct sums. The light given up to a
 * time is held against the brightness added in small steps over one flash, and a kernel made of
 * runs against a circular convolution done tap by tap. Each test takes its cases from the _data
 * function beside it, and neither needs an application object.
 */
#include "kernel.h"
#include "light.h"

#include <QTest>
#include <cmath>
#include <numbers>
#include <vector>

using simulator::Light;

class TestSimParts : public QObject
{
    Q_OBJECT

private slots:
    void lightOverTime_data();
    void lightOverTime();
    void kernelMatchesConvolution_data();
    void kernelMatchesConvolution();
};

void TestSimParts::lightOverTime_data()
{
    // The kind travels as an int, a type Qt Test can hold in a column as it is, and is cast back
    // in the test.
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("mainsHz");
    QTest::addColumn<double>("mainsError");
    QTest::addColumn<double>("setting"); // LED lit fraction, or strobe pulse in ms
    QTest::addColumn<double>("rate");    // flashes per second
    QTest::addColumn<double>("lit");     // of the period, from its start

    constexpr int mains = int(Light::Kind::Mains);
    constexpr int led = int(Light::Kind::Led);
    constexpr int strobe = int(Light::Kind::Strobe);
    QTest::newRow("mains lamp on 50 Hz") << mains << 50.0 << 0.0 << 0.0 << 100.0 << 1.0;
    // A mains lamp flashes twice a cycle: 60 Hz less 1 % is 59.4 Hz, so 118.8 flashes.
    QTest::newRow("mains lamp on 60 Hz, 1 % slow") << mains << 60.0 << -1.0 << 0.0 << 118.8 << 1.0;
    QTest::newRow("LED lamp, half lit") << led << 50.0 << 0.0 << 0.5 << 50.0 << 0.5;
    // The LED lamp flashes once a cycle: 50 Hz and 1 % is 50.5.
    QTest::newRow("LED lamp, a quarter lit, mains 1 % fast")
        << led << 50.0 << 1.0 << 0.25 << 50.5 << 0.25;
    // 0.5 ms of a period of 1000 / 300 ms is 0.15; the mains error must not change a strobe's
    // rate.
    QTest::newRow("strobe, 0.5 ms at 300/s") << strobe << 50.0 << 1.0 << 0.5 << 300.0 << 0.15;
    // A 20 ms pulse in a 10 ms period: the lit share stops at 1.
    QTest::newRow("strobe whose pulse outlasts its period")
        << strobe << 50.0 << 0.0 << 20.0 << 100.0 << 1.0;
}

// The light a flash gives up to a time is the integral of the brightness over time, which
// the mains lamp has as max(0, |sin(2 pi f t)| - 0.3).
void TestSimParts::lightOverTime()
{
    QFETCH(int, kind);
    QFETCH(double, mainsHz);
    QFETCH(double, mainsError);
    QFETCH(double, setting);
    QFETCH(double, rate);
    QFETCH(double, lit);

    Light light;
    light.kind = static_cast<Light::Kind>(kind);
    light.mainsHz = mainsHz;
    light.mainsErrorPercent = mainsError;
    // One column feeds both fields: 0.5 is half lit for an LED and half a millisecond for a
    // strobe.
    light.ledLitFraction = setting;
    light.pulseMs = setting;
    light.strobeRate = rate;
    QCOMPARE(simulator::flashRate(light), rate);
    const double period = simulator::flashPeriod(light);
    const simulator::LitSpan span = simulator::litSpan(light);
    QVERIFY(span.from >= 0 && span.from < span.to && span.to <= period);
    // By the formula above the mains lamp is dark while |sin| is at most 0.3, about a fifth of its
    // period, so its lit column is not compared.
    if (kind != int(Light::Kind::Mains))
        QCOMPARE(span.to - span.from, lit * period);

    // Midpoint sums of the brightness, several flashes on, against the closed form.
    constexpr int steps = 200000;
    // Seven periods on, lightAt must repeat itself, while lightUpTo counts from the start of a
    // flash.
    const double origin = 7 * period;
    double sum = 0;
    for (int i = 0; i < steps; ++i) {
        const double tau = period * (i + 0.5) / steps;
        sum += simulator::lightAt(light, origin + tau) * period / steps;
        // Eight checks a flash. The sum covers the steps up to the end of step i, hence i + 1 in
        // the time compared.
        if ((i + 1) % (steps / 8) == 0) {
            const double upTo = simulator::lightUpTo(light, period * (i + 1) / steps);
            QVERIFY2(std::abs(upTo - sum) <= 1e-4 * simulator::flashLight(light) + 1e-9,
                     qPrintable(QStringLiteral("%1 against %2").arg(upTo).arg(sum)));
        }
        const bool inSpan = tau >= span.from && tau <= span.to;
        if (!inSpan)
            QCOMPARE(simulator::lightAt(light, origin + tau), 0.0);
    }
    // Beyond its period a flash gives no more than its whole light, and before its start none.
    QCOMPARE(simulator::lightUpTo(light, 2 * period), simulator::flashLight(light));
    QCOMPARE(simulator::lightUpTo(light, -1), 0.0);
}

void TestSimParts::kernelMatchesConvolution_data()
{
    QTest::addColumn<std::vector<double>>("taps");
    QTest::addColumn<long long>("first");
    QTest::addColumn<int>("maxRuns");

    QTest::newRow("unequal taps") << std::vector<double>{0.1, 0.3, 0.2, 0.4} << 5LL << 64;
    QTest::newRow("a run with rounded ends")
        << std::vector<double>{0.05, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.05} << 3LL << 64;
    // A negative start must wrap as well: -9 is angle 55 of 64.
    QTest::newRow("taps behind the start, gaps between")
        << std::vector<double>{0.5, 0, 0, 0.25, 0, 0.25} << -9LL << 64;
    // These taps fall on 61, 62, 63, 0 and 1.
    QTest::newRow("taps that wrap at the end of the row")
        << std::vector<double>{0.2, 0.2, 0.2, 0.2, 0.2} << 61LL << 64;
    QTest::newRow("a smear longer than a turn")
        << std::vector<double>(150, 1.0 / 150) << 20LL << 64;
    // Eight different taps in two runs cannot be exact; this is the one row that gets the looser
    // check.
    QTest::newRow("more runs than allowed")
        << std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8} << 0LL << 2;
}

// The runs give the circular convolution of the taps, but for a kernel coarsened to fewer
// runs, which keeps the light and its place.
void TestSimParts::kernelMatchesConvolution()
{
    QFETCH(std::vector<double>, taps);
    QFETCH(long long, first);
    QFETCH(int, maxRuns);

    constexpr int angles = 64;
    std::vector<float> row(angles);
    // The sine and the bump at each fifth angle make neighbours differ, so a kernel off by one
    // angle shows.
    for (int x = 0; x < angles; ++x)
        row[x] = float(0.5 + 0.4 * std::sin(x * 0.7) + (x % 5 == 0 ? 0.3 : 0.0));

    std::vector<double> expected(angles, 0.0);
    for (std::size_t i = 0; i < taps.size(); ++i)
        for (int x = 0; x < angles; ++x) {
            // The remainder of a negative number is negative in C++: for x = 0 and first = 5 it is
            // -5, and adding 64 before the second remainder gives 59.
            const long long from = ((x - first - (long long)i) % angles + angles) % angles;
            expected[x] += taps[i] * row[from];
        }

    const simulator::Kernel kernel = simulator::kernelFromTaps(taps, first, angles, maxRuns);
    QVERIFY(int(kernel.size()) <= maxRuns);
    std::vector<float> out(angles);
    std::vector<double> scratch;
    simulator::applyKernel(kernel, row.data(), out.data(), angles, scratch);

    // Equal taps merge into few runs however many there are, so they are held to the exact result.
    const bool coarse = taps.size() <= std::size_t(angles) && int(taps.size()) > maxRuns &&
                        std::count(taps.begin(), taps.end(), taps[0]) != long(taps.size());
    double total = 0;
    double expectedTotal = 0;
    for (int x = 0; x < angles; ++x) {
        total += out[x];
        expectedTotal += expected[x];
        if (!coarse)
            QVERIFY2(std::abs(out[x] - expected[x]) < 1e-5,
                     qPrintable(
                         QStringLiteral("at %1: %2, not %3").arg(x).arg(out[x]).arg(expected[x])));
    }
    // Holds for a coarsened kernel too: the total is the taps' sum times the row's, 36 times it in
    // the last case.
    QVERIFY(std::abs(total - expectedTotal) < 1e-4);
}

QTEST_APPLESS_MAIN(TestSimParts)
#include "tst_simparts.moc"
