#include "meter.h"
#include "tone.h"

#include <QTest>
#include <span>

// A step in speed, as a hand on the pitch control makes it, shows in the engine's recent
// reading within 250 ms, fed in 10 ms blocks as a live input delivers them.
class TestSpeedStep : public QObject
{
    Q_OBJECT

private slots:
    void stepShowsWithin250Ms_data();
    void stepShowsWithin250Ms();
};

void TestSpeedStep::stepShowsWithin250Ms_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<double>("toneHz");
    QTest::addColumn<double>("fromPercent");
    QTest::addColumn<double>("toPercent");
    QTest::newRow("48 kHz, 0 to +0.5 %") << 48000 << 3150.0 << 0.0 << 0.5;
    QTest::newRow("44.1 kHz, +0.3 to -1 %") << 44100 << 3150.0 << 0.3 << -1.0;
    QTest::newRow("48 kHz, 3000 Hz, -0.2 to -0.1 %") << 48000 << 3000.0 << -0.2 << -0.1;
}

void TestSpeedStep::stepShowsWithin250Ms()
{
    QFETCH(int, rate);
    QFETCH(double, toneHz);
    QFETCH(double, fromPercent);
    QFETCH(double, toPercent);
    constexpr double kStepAt = 6; // s: the meter has found the tone and settled by then
    Tone tone;
    tone.rate = rate;
    tone.seconds = kStepAt + 1;
    tone.hz = toneHz;
    tone.speedError = fromPercent / 100;
    tone.stepAt = kStepAt;
    tone.stepError = toPercent / 100;
    const std::vector<float> samples = makeTone(tone);

    meter::Settings settings;
    settings.sampleRate = rate;
    settings.toneHz = toneHz;
    meter::Meter meter(settings);
    const std::size_t block = std::size_t(rate / 100);
    // "Shows": the reading has gone 90 % of the way, and stays there.
    const double shown = fromPercent + 0.9 * (toPercent - fromPercent);
    const auto past = [&](double reading) {
        return toPercent > fromPercent ? reading >= shown : reading <= shown;
    };
    double before = 0;
    double shownAt = -1;
    for (std::size_t i = 0; i + block <= samples.size(); i += block) {
        meter.push(std::span(samples).subspan(i, block));
        const double t = double(i + block) / rate;
        const double reading = meter.measurement().recentSpeedErrorPercent;
        if (t <= kStepAt && t > kStepAt - 0.5)
            before = reading;
        if (t > kStepAt && shownAt < 0 && past(reading))
            shownAt = t;
        if (shownAt > 0 && !past(reading))
            QFAIL(qPrintable(QStringLiteral("fell back to %1 % at %2 s").arg(reading).arg(t)));
    }
    QVERIFY2(std::abs(before - fromPercent) < 0.002, qPrintable(QString::number(before, 'f', 5)));
    QVERIFY2(shownAt > kStepAt, "the step never showed");
    QVERIFY2(
        shownAt - kStepAt <= 0.25,
        qPrintable(QStringLiteral("shown %1 ms after the step").arg((shownAt - kStepAt) * 1000)));
}

QTEST_APPLESS_MAIN(TestSpeedStep)
#include "tst_speedstep.moc"
