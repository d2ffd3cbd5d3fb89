#include "pulsetrain.h"
#include "runtool.h"
#include "soundserver.h"
#include "trainprobe.h"

#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <time.h>

namespace {

const QString kStrobe = QStringLiteral(STROBE);
constexpr int kCaptureRate = 48000; // the test sink's own

double clockSeconds(clockid_t id)
{
    timespec t{};
    clock_gettime(id, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

} // namespace

// ringlume-strobe played into the test sound server's sink and captured from its monitor.
class TestStrobeLive : public QObject
{
    Q_OBJECT

private slots:
    void listsTheOutputs();
    void refusesAnUnknownOutput();
    void playsTheRateAsked_data();
    void playsTheRateAsked();
};

void TestStrobeLive::listsTheOutputs()
{
    const ProcessRun run = runProgram(kStrobe, {QStringLiteral("--list-outputs")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(QString::fromUtf8(run.out), soundserver::kSink + u'\n');
}

void TestStrobeLive::refusesAnUnknownOutput()
{
    const ProcessRun run =
        runProgram(kStrobe, {QStringLiteral("--output"), QStringLiteral("nowhere"),
                             QStringLiteral("--seconds"), QStringLiteral("1")});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, QStringLiteral("ringlume-strobe: no audio output called \"nowhere\"; the "
                                     "outputs are: ringlume_sink\n"));
}

void TestStrobeLive::playsTheRateAsked_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<double>("jitter"); // samples of the capture, at most
    // At the sink's rate every pulse lands on its sample; 120 a second at 44.1 kHz are
    // 367.5 samples apart, and converted to 48 kHz every second pulse is 0.54 samples late.
    QTest::newRow("100/s @ 48 kHz, the default") << 100.0 << 0 << 0.01;
    QTest::newRow("120/s @ 44.1 kHz, converted") << 120.0 << 44100 << 1.0;
}

void TestStrobeLive::playsTheRateAsked()
{
    QFETCH(double, rate);
    QFETCH(int, sampleRate);
    QFETCH(double, jitter);
    QProcess capture;
    capture.start(QStringLiteral(PAREC),
                  {QStringLiteral("-d"), soundserver::kSink + QStringLiteral(".monitor"),
                   QStringLiteral("--rate=%1").arg(kCaptureRate),
                   QStringLiteral("--format=float32le"), QStringLiteral("--channels=1"),
                   QStringLiteral("--raw")});
    QVERIFY(capture.waitForStarted());
    const auto stopCapture = qScopeGuard([&] {
        capture.kill();
        capture.waitForFinished(5000);
    });
    QByteArray captured;
    connect(&capture, &QProcess::readyReadStandardOutput,
            [&] { captured += capture.readAllStandardOutput(); });
    QTest::qWait(500);

    QStringList arguments{QStringLiteral("--rate"), QString::number(rate),
                          QStringLiteral("--seconds"), QStringLiteral("12")};
    if (sampleRate > 0)
        arguments << QStringLiteral("--sample-rate") << QString::number(sampleRate);
    const double monotonic0 = clockSeconds(CLOCK_MONOTONIC),
                 raw0 = clockSeconds(CLOCK_MONOTONIC_RAW);
    QProcess strobe;
    strobe.start(kStrobe, arguments);
    QVERIFY(strobe.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return strobe.state() == QProcess::NotRunning; }, 60000));
    const double drift =
        (clockSeconds(CLOCK_MONOTONIC) - monotonic0) / (clockSeconds(CLOCK_MONOTONIC_RAW) - raw0) -
        1;
    const QString err = QString::fromUtf8(strobe.readAllStandardError());
    QVERIFY2(strobe.exitStatus() == QProcess::NormalExit && strobe.exitCode() == 0,
             qPrintable(err));
    QTest::qWait(300);
    capture.terminate();
    QVERIFY(capture.waitForFinished(5000));
    captured += capture.readAllStandardOutput();

    const std::optional<CapturedTrain> train =
        probeTrain(captured, kCaptureRate, rate, timing::kPulseLevel);
    QVERIFY(train);
    QVERIFY(train->numbered);
    QVERIFY2(train->seconds > 10, qPrintable(QString::number(train->seconds)));
    QVERIFY2(train->worstOffset <= jitter, qPrintable(QString::number(train->worstOffset)));
    const double ppm = (kCaptureRate / train->period / rate - 1) * 1e6;
    QVERIFY2(std::abs(ppm) < 1, qPrintable(QStringLiteral("%1 ppm").arg(ppm)));

    // The output's clock as the program measured it: the sink runs on CLOCK_MONOTONIC, so
    // against that it is 0, and against the unsteered clock it is the steering.
    const QString out = QString::fromUtf8(strobe.readAllStandardOutput());
    static const QRegularExpression line(
        QStringLiteral("output clock: ([-+][0-9.]+) ± ([0-9.]+) ppm over ([0-9.]+) s against "
                       "(CLOCK_MONOTONIC(_RAW)?) "));
    const QRegularExpressionMatch clock = line.match(out);
    QVERIFY2(clock.hasMatch(), qPrintable(out));
    const double expected = clock.captured(4) == QLatin1String("CLOCK_MONOTONIC") ? 0 : drift * 1e6;
    const double reading = clock.captured(1).toDouble(), error = clock.captured(2).toDouble();
    QVERIFY(clock.captured(3).toDouble() > 8);
    QVERIFY2(
        error > 0 && std::abs(reading - expected) < 4 * error + 1,
        qPrintable(QStringLiteral("%1 ± %2 against %3").arg(reading).arg(error).arg(expected)));
}

QTEST_GUILESS_MAIN(TestStrobeLive)
#include "tst_strobelive.moc"
