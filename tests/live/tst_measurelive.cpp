#include "clicktrain.h"
#include "liveinput.h"
#include "runtool.h"
#include "soundserver.h"
#include "soundwriter.h"
#include "tone.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <limits>

namespace {

// MEASURE comes from the build and has to be a string literal. It is what runProgram and QProcess
// start.
const QString kMeasure = QStringLiteral(MEASURE);

// Fetches the current inputs at each call, as the waits in initTestCase and cleanup need.
bool listed(const QString &name)
{
    const QList<audio::InputDevice> inputs = audio::audioInputs();
    return std::any_of(inputs.begin(), inputs.end(),
                       [&](const audio::InputDevice &input) { return input.name == name; });
}

} // namespace

// ringlume-measure's live options on the test sound server's line input.
class TestMeasureLive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void listsTheInputs();
    void refusesAnUnknownInput();
    void refusesBadLiveOptions_data();
    void refusesBadLiveOptions();
    void measuresTheLineInput_data();
    void measuresTheLineInput();
    void aLoopWithGapsIsOneSegmentABand();
    void timesLockGrooveClicks();
    void keepsTheReadingsWhenTheInputGoesAway();
    void readsAFloatSourceWithoutNan();
    void keepsTheReadingsWhenTheServerEnds();
    void noSoundServer();

private:
    // Speed error and modulation depth are given in percent here, while testtone::Tone takes
    // fractions. An empty result means that the file could not be written.
    QString toneFile(double toneHz, double errorPercent, double modHz, double modPercent,
                     double seconds);
    QTemporaryDir dir;
    int files = 0;
};

void TestMeasureLive::initTestCase()
{
    QVERIFY(dir.isValid());
    // The program takes the inputs it finds when it starts, so the line input has to be up before
    // the first test.
    QTRY_VERIFY_WITH_TIMEOUT(listed(soundserver::kSource), 10000);
}

void TestMeasureLive::cleanup()
{
    if (!audio::soundServerRunning())
        QVERIFY(soundserver::startServer());
    if (!listed(soundserver::kSource)) {
        QVERIFY(soundserver::restoreLineInput());
        QTRY_VERIFY_WITH_TIMEOUT(listed(soundserver::kSource), 10000);
    }
}

QString TestMeasureLive::toneFile(double toneHz, double errorPercent, double modHz,
                                  double modPercent, double seconds)
{
    Tone tone;
    tone.seconds = seconds;
    tone.hz = toneHz;
    tone.speedError = errorPercent / 100;
    tone.modulations = {{modHz, modPercent / 100}};
    const QString path = dir.filePath(QStringLiteral("tone%1.wav").arg(++files));
    return writeWav(path.toStdString(), makeTone(tone), 48000) ? path : QString();
}

void TestMeasureLive::listsTheInputs()
{
    const ProcessRun run = runProgram(kMeasure, {QStringLiteral("--list-inputs")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QByteArray("ringlume_line\n"));

    const ProcessRun json =
        runProgram(kMeasure, {QStringLiteral("--list-inputs"), QStringLiteral("--json")});
    QCOMPARE(json.exitCode, 0);
    QJsonParseError error;
    const QJsonArray list = QJsonDocument::fromJson(json.out, &error).array();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list[0].toObject().value("name").toString(), soundserver::kSource);
    QVERIFY(!list[0].toObject().value("description").toString().isEmpty());
}

void TestMeasureLive::refusesAnUnknownInput()
{
    const ProcessRun run =
        runProgram(kMeasure, {QStringLiteral("--input"), QStringLiteral("alsa_input.gone"),
                              QStringLiteral("--seconds"), QStringLiteral("5")});
    // Status 1 is for an input that can't be had; the malformed options further down give 2.
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err, QStringLiteral("ringlume-measure: no audio input called "
                                     "\"alsa_input.gone\"; the inputs are: ringlume_line\n"));
}

void TestMeasureLive::refusesBadLiveOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("seconds for a file")
        << QStringList{"--seconds", "5", "tone.wav"}
        << "--seconds goes with --input: a file is measured to its end (see --help)";
    QTest::newRow("a file and an input")
        << QStringList{"--input", "ringlume_line", "tone.wav"}
        << "one source at a time: the file tone.wav and --input ringlume_line (see --help)";
    QTest::newRow("no seconds") << QStringList{"--input", "ringlume_line", "--seconds", "0"}
                                << "--seconds: 0 is not a number from 1 to 3600 s (see --help)";
    QTest::newRow("a file to list the inputs of")
        << QStringList{"--list-inputs", "tone.wav"}
        << "--list-inputs takes no file: tone.wav (see --help)";
    QTest::newRow("a second channel") << QStringList{"--input", "ringlume_line", "--channel", "2"}
                                      << "--channel: a live input is measured on its first channel";
}

void TestMeasureLive::refusesBadLiveOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const ProcessRun run = runProgram(kMeasure, arguments);
    QCOMPARE(run.exitCode, 2);
    // Standard error has to hold this one line and nothing more.
    QCOMPARE(run.err, QStringLiteral("ringlume-measure: %1\n").arg(message));
    QCOMPARE(run.out, QByteArray());
}

void TestMeasureLive::measuresTheLineInput_data()
{
    QTest::addColumn<double>("toneHz");
    QTest::addColumn<double>("errorPercent");
    QTest::addColumn<double>("modHz");
    QTest::addColumn<double>("modPercent");
    QTest::addColumn<double>("weighted"); // 2σ worked by hand (PHYSICS.md)
    QTest::newRow("3150 Hz, +0.1 %, 4 Hz at 0.1 %") << 3150.0 << 0.1 << 4.0 << 0.1 << 0.0997;
    // Unweighted 2σ would be 0.05 × sin(0.95 × 90°) = 0.0498 %. The weighting leaves about 0.784
    // of that at 10 Hz, which gives 0.0391 %.
    QTest::newRow("3000 Hz, -0.5 %, 10 Hz at 0.05 %") << 3000.0 << -0.5 << 10.0 << 0.05 << 0.0391;
}

void TestMeasureLive::measuresTheLineInput()
{
    QFETCH(double, toneHz);
    QFETCH(double, errorPercent);
    QFETCH(double, modHz);
    QFETCH(double, modPercent);
    QFETCH(double, weighted);
    // Sixteen seconds of tone cover the ten measured and leave some for the program to start up.
    const QString file = toneFile(toneHz, errorPercent, modHz, modPercent, 16);
    // The player starts first because runProgram returns only when the measuring is over.
    const auto player = soundserver::play(file);
    const ProcessRun run = runProgram(kMeasure, {QStringLiteral("--input"), soundserver::kSource,
                                                 QStringLiteral("--seconds"), QStringLiteral("10"),
                                                 QStringLiteral("--tone"), QString::number(toneHz),
                                                 QStringLiteral("--json")});
    // Some tone is still left by now. Playing it out keeps it from running into the next row's
    // measurement.
    player->waitForFinished(30000);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QJsonObject json = QJsonDocument::fromJson(run.out).object();
    QCOMPARE(json.value("file").toString(), soundserver::kSource);
    QCOMPARE(json.value("sampleRate").toDouble(), 48000.0);
    // The time reported is the 10 s asked for, not the 16 s of the file.
    QVERIFY(std::abs(json.value("seconds").toDouble() - 10) < 0.01);
    const double speed = json.value("speedErrorPercent").toDouble();
    QVERIFY2(std::abs(speed - errorPercent) < 0.002, qPrintable(QString::number(speed, 'f', 5)));
    const double reading = json.value("wowFlutter").toObject().value("weighted2Sigma").toDouble();
    // Within a tenth of the expected value: for 0.0997 that is 0.0897 to 0.1097.
    QVERIFY2(std::abs(reading - weighted) < 0.1 * weighted,
             qPrintable(QString::number(reading, 'f', 5)));
}

// A recording with gaps, as at every needle lift, looped into the line input: the readings go
// on across every loop, each band a segment of its own with its own speed.
void TestMeasureLive::aLoopWithGapsIsOneSegmentABand()
{
    const int rate = 48000;
    const double band = 8.5, gap = 1;    // a band long enough for a 2σ reading of its own
    const double speeds[] = {0.1, -0.2}; // percent, each band's
    std::vector<float> loop;
    for (int pass = 0; pass < 2; ++pass) {
        for (const double speed : speeds) {
            Tone tone;
            tone.rate = rate;
            tone.seconds = band;
            tone.speedError = speed / 100;
            const std::vector<float> samples = makeTone(tone);
            loop.insert(loop.end(), samples.begin(), samples.end());
            loop.insert(loop.end(), std::size_t(gap * rate), 0.f);
        }
    }
    const QString file = dir.filePath(QStringLiteral("loop.wav"));
    QVERIFY(writeWav(file.toStdString(), loop, rate));

    QProcess measure;
    measure.start(kMeasure,
                  {QStringLiteral("--input"), soundserver::kSource, QStringLiteral("--seconds"),
                   QStringLiteral("42"), QStringLiteral("--json")});
    QVERIFY(measure.waitForStarted());
    QTest::qWait(3000); // the capture under way (its first samples take a second or two)
    const auto player = soundserver::play(file);
    const ProcessRun run = finishRun(measure, 60000);
    player->waitForFinished(30000);
    QVERIFY2(!run.crashed && run.exitCode == 0, qPrintable(run.err));

    const QJsonArray segments = QJsonDocument::fromJson(run.out).object()["segments"].toArray();
    QCOMPARE(segments.size(), 4);
    double lastEnd = 0;
    for (int i = 0; i < segments.size(); ++i) {
        const QJsonObject segment = segments[i].toObject();
        const double start = segment["startSeconds"].toDouble();
        const double end = segment["endSeconds"].toDouble();
        const double speed = segment["speedErrorPercent"].toDouble();
        const QString what = QStringLiteral("segment %1: %2 to %3 s, %4 %")
                                 .arg(i)
                                 .arg(start)
                                 .arg(end)
                                 .arg(speed, 0, 'f', 5);
        // Apart by the gap, and as long as the band less the time the tone takes to settle.
        QVERIFY2(i == 0 || start >= lastEnd + 0.5 * gap, qPrintable(what));
        QVERIFY2(end - start > band - 2 && end - start <= band + 0.1, qPrintable(what));
        QVERIFY2(std::abs(speed - speeds[i % 2]) < 0.002, qPrintable(what));
        lastEnd = end;
    }
}

// A lock groove played at 45 × 1.001 = 45.045 rpm (a turn of 1.332 s), clicks 20 dB over the
// surface noise with 50 µs of jitter: 15 s hold 11 turns, the first and last perhaps cut, and
// 10 turns' mean is good to √2 · 50 µs / 13.3 s = 5 ppm (RMS) when no sample is lost.
void TestMeasureLive::timesLockGrooveClicks()
{
    ClickTrain train;
    train.rpm = 45 * 1.001;
    train.turns = 16;
    train.noiseDb = 20;
    train.jitterSeconds = 50e-6;
    const QString file = dir.filePath(QStringLiteral("groove.wav"));
    QVERIFY(writeWav(file.toStdString(), makeClickTrain(train).samples, int(train.rate)));
    const auto player = soundserver::play(file);
    const ProcessRun run = runProgram(
        kMeasure, {QStringLiteral("--clicks"), QStringLiteral("--rpm"), QStringLiteral("45"),
                   QStringLiteral("--input"), soundserver::kSource, QStringLiteral("--seconds"),
                   QStringLiteral("15"), QStringLiteral("--json")});
    player->waitForFinished(30000);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QJsonObject json = QJsonDocument::fromJson(run.out).object();
    QCOMPARE(json.value("method").toString(), QStringLiteral("clicks"));
    QCOMPARE(json.value("file").toString(), soundserver::kSource);
    QVERIFY2(json.value("turns").toInt() >= 8, qPrintable(run.out));
    const double rpm = json.value("rpm").toDouble();
    qInfo("%d turns, %.6f rpm: %+.2f ppm", json.value("turns").toInt(), rpm,
          1e6 * (rpm / train.rpm - 1));
    QVERIFY2(std::abs(rpm / train.rpm - 1) < 20e-6, qPrintable(QString::number(rpm, 'f', 6)));
}

void TestMeasureLive::keepsTheReadingsWhenTheInputGoesAway()
{
    const QString file = toneFile(3150, 0.1, 4, 0.1, 30);
    const auto player = soundserver::play(file);
    QProcess measure;
    measure.start(kMeasure, {QStringLiteral("--input"), soundserver::kSource,
                             QStringLiteral("--seconds"), QStringLiteral("25")});
    QVERIFY(measure.waitForStarted());
    // About a second before the samples come, one for the filters, then 5 s for 2σ.
    QTest::qWait(10000);
    QVERIFY(soundserver::removeLineInput());
    const ProcessRun run = finishRun(measure, 20000);
    player->kill();
    player->waitForFinished();
    // The reading so far, and the one line why it stopped short.
    QVERIFY(!run.crashed);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.endsWith(QStringLiteral("ringlume-measure: %1\n")
                                  .arg(audio::vanishedText(soundserver::kSource))),
             qPrintable(run.err));
    QVERIFY2(run.out.startsWith("Speed: 0.10"), run.out.constData());
}

// A float source carries what it is fed: NaN and infinities played into a float sink reach
// the meter as they are, and are read as dropouts, never as a reading of nan.
void TestMeasureLive::readsAFloatSourceWithoutNan()
{
    const soundserver::FloatLine line;
    QVERIFY(line.loaded());
    QTRY_VERIFY_WITH_TIMEOUT(listed(soundserver::FloatLine::kSource), 10000);

    Tone tone;
    tone.seconds = 16;
    tone.speedError = 0.001;
    std::vector<float> samples = makeTone(tone);
    samples[4 * 48000] = std::numeric_limits<float>::quiet_NaN();
    samples[5 * 48000] = std::numeric_limits<float>::infinity();
    samples[6 * 48000] = -std::numeric_limits<float>::infinity();
    const QString file = dir.filePath(QStringLiteral("damaged.wav"));
    QVERIFY(writeWav(file.toStdString(), samples, 48000));
    const auto player = soundserver::play(file, soundserver::FloatLine::kSink);
    const ProcessRun run = runProgram(
        kMeasure, {"--input", soundserver::FloatLine::kSource, "--seconds", "10", "--json"});
    player->waitForFinished(30000);
    QVERIFY2(!run.crashed && run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.err.startsWith(QStringLiteral(
                 "ringlume-measure: warning: 3 samples are not numbers (NaN or infinite), the "
                 "first ")),
             qPrintable(run.err));
    QVERIFY2(!run.out.contains("nan") && !run.out.contains("inf") && !run.out.contains("null"),
             run.out.constData());
    const QJsonObject json = QJsonDocument::fromJson(run.out).object();
    QCOMPARE(json.value("nonFiniteSamples").toInt(), 3);
}

void TestMeasureLive::keepsTheReadingsWhenTheServerEnds()
{
    const QString file = toneFile(3150, 0.1, 4, 0.1, 30);
    const auto player = soundserver::play(file);
    QProcess measure;
    measure.start(kMeasure,
                  {QStringLiteral("--input"), soundserver::kSource, QStringLiteral("--seconds"),
                   QStringLiteral("25"), QStringLiteral("--json")});
    QVERIFY(measure.waitForStarted());
    QTest::qWait(10000);
    QVERIFY(soundserver::stopServer());
    const ProcessRun run = finishRun(measure, 20000);
    player->waitForFinished();
    QVERIFY(!run.crashed);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, QStringLiteral("ringlume-measure: the sound server stopped mid-measurement: "
                                     "the readings are those up to then\n"));
    const QJsonObject json = QJsonDocument::fromJson(run.out).object();
    const double seconds = json.value("seconds").toDouble();
    QVERIFY2(seconds > 6 && seconds < 11, qPrintable(QString::number(seconds)));
    const double speed = json.value("speedErrorPercent").toDouble();
    QVERIFY2(std::abs(speed - 0.1) < 0.002, qPrintable(QString::number(speed, 'f', 5)));
}

void TestMeasureLive::noSoundServer()
{
    QVERIFY(soundserver::stopServer());
    const QStringList runs[] = {{QStringLiteral("--list-inputs")},
                                {QStringLiteral("--input"), soundserver::kSource}};
    for (const QStringList &arguments : runs) {
        const ProcessRun run = runProgram(kMeasure, arguments);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, QStringLiteral("ringlume-measure: no sound server is running\n"));
        QCOMPARE(run.out, QByteArray());
    }
}

QTEST_GUILESS_MAIN(TestMeasureLive)
#include "tst_measurelive.moc"
