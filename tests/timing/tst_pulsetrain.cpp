#include "pulsetrain.h"

#include <QTest>
#include <cmath>
#include <vector>

// Pulses on the sample grid: where each starts, how long it lasts, and that a train cut
// into blocks is the same train.
class TestPulseTrain : public QObject
{
    Q_OBJECT

private slots:
    void startsOnTheNearestSample_data();
    void startsOnTheNearestSample();
    void staysExactOverLongRuns();
    void rendersTheSameTrainInAnyBlocks();
    void widthsAndTheirLimits_data();
    void widthsAndTheirLimits();
    void refusesWhatIsOutsideTheLimits();
};

void TestPulseTrain::startsOnTheNearestSample_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<QList<qint64>>("starts");
    // Worked by hand: fs / R samples a period, rounded at each pulse, never accumulated.
    QTest::newRow("100/s @ 44.1 kHz: 441") << 100.0 << 44100 << QList<qint64>{0, 441, 882, 1323};
    QTest::newRow("120/s @ 44.1 kHz: 367.5")
        << 120.0 << 44100 << QList<qint64>{0, 368, 735, 1103, 1470, 1838};
    QTest::newRow("300/s @ 44.1 kHz: 147") << 300.0 << 44100 << QList<qint64>{0, 147, 294, 441};
    QTest::newRow("100/s @ 48 kHz: 480") << 100.0 << 48000 << QList<qint64>{0, 480, 960, 1440};
    QTest::newRow("120/s @ 48 kHz: 400") << 120.0 << 48000 << QList<qint64>{0, 400, 800, 1200};
    QTest::newRow("300/s @ 48 kHz: 160") << 300.0 << 48000 << QList<qint64>{0, 160, 320, 480};
    // 48000 / 110 = 436.3636...: 436, 872.73 -> 873, 1309.09 -> 1309, 1745.45 -> 1745.
    QTest::newRow("110/s @ 48 kHz: 436.36")
        << 110.0 << 48000 << QList<qint64>{0, 436, 873, 1309, 1745};
}

void TestPulseTrain::startsOnTheNearestSample()
{
    QFETCH(double, rate);
    QFETCH(int, sampleRate);
    QFETCH(QList<qint64>, starts);
    const timing::PulseTrain train(rate, 0.1, sampleRate);
    for (int k = 0; k < starts.size(); ++k)
        QCOMPARE(train.pulseStart(k), starts[k]);
}

void TestPulseTrain::staysExactOverLongRuns()
{
    // A day of 120 flashes at 44.1 kHz: every second pulse on its whole sample, the others
    // half a sample late, never drifting.
    const timing::PulseTrain train(120, 0.1, 44100);
    for (qint64 k : {1000000LL, 10368000LL, 10368001LL}) {
        const qint64 even = k / 2 * 735;
        QCOMPARE(train.pulseStart(k), k % 2 == 0 ? even : even + 368);
    }
    // A rate that divides nothing: each start within half a sample of k fs / R.
    const timing::PulseTrain odd(99.97, 0.1, 44100);
    for (qint64 k = 0; k < 2000000; k += 9973) {
        const long double exact = (long double)(k)*44100 / 99.97L;
        QVERIFY2(std::abs((long double)odd.pulseStart(k) - exact) <= 0.5L,
                 qPrintable(QString::number(k)));
    }
}

void TestPulseTrain::rendersTheSameTrainInAnyBlocks()
{
    // 120/s at 44.1 kHz, 1 ms (44 samples): blocks that cut pulses in two, and a start
    // far into the train.
    const timing::PulseTrain train(120, 1.0, 44100);
    for (qint64 origin : {qint64(0), qint64(44100) * 3600 * 5 + 17}) {
        std::vector<float> whole(5000);
        train.render(origin, whole, 0.5f);
        std::vector<float> pieces(whole.size());
        std::size_t at = 0;
        for (std::size_t block : {1, 20, 347, 1000, 3, 2000, 1629}) {
            train.render(origin + qint64(at), std::span(pieces).subspan(at, block), 0.5f);
            at += block;
        }
        QCOMPARE(at, whole.size());
        QVERIFY(pieces == whole);
        // Each sample high exactly when it lies within a pulse.
        int highs = 0;
        for (std::size_t i = 0; i < whole.size(); ++i) {
            const qint64 n = origin + qint64(i);
            const auto k = qint64(std::floor(double(n) * 120 / 44100));
            bool in = false;
            for (qint64 j = k - 1; j <= k + 1; ++j)
                in = in || (n >= train.pulseStart(j) && n < train.pulseStart(j) + 44);
            QCOMPARE(whole[i], in ? 0.5f : 0.0f);
            highs += in;
        }
        QVERIFY(highs >= 12 * 44); // 5000 samples hold 13 or 14 pulses
    }
}

void TestPulseTrain::widthsAndTheirLimits_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("pulseMs");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<qint64>("samples");
    QTest::newRow("0.05 ms @ 44.1 kHz: 2.2") << 100.0 << 0.05 << 44100 << qint64(2);
    QTest::newRow("0.05 ms @ 8 kHz: 0.4, kept as one") << 100.0 << 0.05 << 8000 << qint64(1);
    QTest::newRow("half of 1000/s @ 48 kHz") << 1000.0 << 0.5 << 48000 << qint64(24);
    QTest::newRow("half of 10/s @ 44.1 kHz") << 10.0 << 50.0 << 44100 << qint64(2205);
    QTest::newRow("default at 100/s: 1/60 of 10 ms @ 48 kHz")
        << 100.0 << timing::defaultPulseMs(100) << 48000 << qint64(8);
}

void TestPulseTrain::widthsAndTheirLimits()
{
    QFETCH(double, rate);
    QFETCH(double, pulseMs);
    QFETCH(int, sampleRate);
    QFETCH(qint64, samples);
    QVERIFY(!timing::pulseRefusal(rate, pulseMs));
    QCOMPARE(timing::PulseTrain(rate, pulseMs, sampleRate).pulseSamples(), samples);
}

void TestPulseTrain::refusesWhatIsOutsideTheLimits()
{
    QCOMPARE(timing::maxPulseMs(100), 5.0);
    QCOMPARE(timing::defaultPulseMs(1000), timing::kMinPulseMs); // a 60th would be 0.017 ms
    QVERIFY(timing::pulseRefusal(9.99, 1));
    QVERIFY(timing::pulseRefusal(1000.01, 0.1));
    QVERIFY(timing::pulseRefusal(std::nan(""), 0.1));
    QVERIFY(timing::pulseRefusal(100, 0.049));
    QVERIFY(timing::pulseRefusal(100, 5.01));
    QVERIFY(!timing::pulseRefusal(10, 50));
    QCOMPARE(QString::fromStdString(*timing::pulseRefusal(100, 6)),
             QStringLiteral("the pulse must be from 0.05 ms to half a period (5 ms at 100 a "
                            "second), not 6 ms"));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, timing::PulseTrain(100, 1, 7999));
}

QTEST_GUILESS_MAIN(TestPulseTrain)
#include "tst_pulsetrain.moc"
