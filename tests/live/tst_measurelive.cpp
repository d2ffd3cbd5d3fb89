#include "liveinput.h"
#include "runtool.h"
#include "soundserver.h"
#include "soundwriter.h"
#include "tone.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kMeasure = QStringLiteral(MEASURE);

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
    void keepsTheReadingsWhenTheInputGoesAway();

private:
    QString toneFile(double toneHz, double errorPercent, double modHz, double modPercent,
                     double seconds);
    QTemporaryDir dir;
    int files = 0;
};

void TestMeasureLive::initTestCase()
{
    QVERIFY(dir.isValid());
    QTRY_VERIFY_WITH_TIMEOUT(listed(soundserver::kSource), 10000);
}

void TestMeasureLive::cleanup()
{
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
}

void TestMeasureLive::refusesAnUnknownInput()
{
    const ProcessRun run =
        runProgram(kMeasure, {QStringLiteral("--input"), QStringLiteral("alsa_input.gone"),
                              QStringLiteral("--seconds"), QStringLiteral("5")});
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
    QTest::newRow("a second channel") << QStringList{"--input", "ringlume_line", "--channel", "2"}
                                      << "--channel: a live input is measured on its first channel";
}

void TestMeasureLive::refusesBadLiveOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const ProcessRun run = runProgram(kMeasure, arguments);
    QCOMPARE(run.exitCode, 2);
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
    QTest::newRow("3000 Hz, -0.5 %, 10 Hz at 0.05 %") << 3000.0 << -0.5 << 10.0 << 0.05 << 0.0391;
}

void TestMeasureLive::measuresTheLineInput()
{
    QFETCH(double, toneHz);
    QFETCH(double, errorPercent);
    QFETCH(double, modHz);
    QFETCH(double, modPercent);
    QFETCH(double, weighted);
    const QString file = toneFile(toneHz, errorPercent, modHz, modPercent, 16);
    const auto player = soundserver::play(file);
    const ProcessRun run = runProgram(kMeasure, {QStringLiteral("--input"), soundserver::kSource,
                                                 QStringLiteral("--seconds"), QStringLiteral("10"),
                                                 QStringLiteral("--tone"), QString::number(toneHz),
                                                 QStringLiteral("--json")});
    player->waitForFinished(30000);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QJsonObject json = QJsonDocument::fromJson(run.out).object();
    QCOMPARE(json.value("file").toString(), soundserver::kSource);
    QCOMPARE(json.value("sampleRate").toDouble(), 48000.0);
    QVERIFY(std::abs(json.value("seconds").toDouble() - 10) < 0.01);
    const double speed = json.value("speedErrorPercent").toDouble();
    QVERIFY2(std::abs(speed - errorPercent) < 0.002, qPrintable(QString::number(speed, 'f', 5)));
    const double reading = json.value("wowFlutter").toObject().value("weighted2Sigma").toDouble();
    QVERIFY2(std::abs(reading - weighted) < 0.1 * weighted,
             qPrintable(QString::number(reading, 'f', 5)));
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
    QVERIFY(!run.crashed);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.err.startsWith(QStringLiteral("ringlume-measure: ") +
                                audio::vanishedText(soundserver::kSource)),
             qPrintable(run.err));
    QVERIFY2(run.out.startsWith("Speed: 0.10"), run.out.constData());
}

QTEST_GUILESS_MAIN(TestMeasureLive)
#include "tst_measurelive.moc"
