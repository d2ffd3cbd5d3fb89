#include "pulsetrain.h"
#include "runtool.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <sndfile.h>
#include <vector>

namespace {

const QString kStrobe = QStringLiteral(STROBE);

struct Sound
{
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;
};

std::optional<Sound> readSound(const QString &path)
{
    SF_INFO info{};
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return std::nullopt;
    Sound sound{info.samplerate, info.channels,
                std::vector<float>(std::size_t(info.frames * info.channels))};
    const sf_count_t got = sf_readf_float(file, sound.samples.data(), info.frames);
    sf_close(file);
    if (got != info.frames)
        return std::nullopt;
    return sound;
}

// Each pulse of a mono recording: where it starts and how many samples it lasts.
std::vector<std::pair<qint64, qint64>> pulsesOf(const std::vector<float> &samples)
{
    std::vector<std::pair<qint64, qint64>> pulses;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] <= 0.5f || (i > 0 && samples[i - 1] > 0.5f))
            continue;
        std::size_t end = i;
        while (end < samples.size() && samples[end] > 0.5f)
            ++end;
        pulses.emplace_back(qint64(i), qint64(end - i));
    }
    return pulses;
}

} // namespace

// ringlume-strobe's file, its options and what it says of them.
class TestStrobe : public QObject
{
    Q_OBJECT

private slots:
    void writesPulsesOnTheSampleGrid_data();
    void writesPulsesOnTheSampleGrid();
    void refusesBadUsage_data();
    void refusesBadUsage();
    void cannotWrite();
    void limitsAreTheSameEverywhere();
};

void TestStrobe::writesPulsesOnTheSampleGrid_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<QList<qint64>>("periods"); // repeated in turn
    QTest::addColumn<qint64>("width");          // of a 0.5 ms pulse
    // Worked by hand: fs / R samples a period; 0.5 ms is 22.05 samples at 44.1 kHz, 24 at 48.
    QTest::newRow("100/s @ 44.1 kHz") << 100.0 << 44100 << QList<qint64>{441} << qint64(22);
    QTest::newRow("120/s @ 44.1 kHz") << 120.0 << 44100 << QList<qint64>{368, 367} << qint64(22);
    QTest::newRow("300/s @ 44.1 kHz") << 300.0 << 44100 << QList<qint64>{147} << qint64(22);
    QTest::newRow("100/s @ 48 kHz") << 100.0 << 48000 << QList<qint64>{480} << qint64(24);
    QTest::newRow("120/s @ 48 kHz") << 120.0 << 48000 << QList<qint64>{400} << qint64(24);
    QTest::newRow("300/s @ 48 kHz") << 300.0 << 48000 << QList<qint64>{160} << qint64(24);
}

void TestStrobe::writesPulsesOnTheSampleGrid()
{
    QFETCH(double, rate);
    QFETCH(int, sampleRate);
    QFETCH(QList<qint64>, periods);
    QFETCH(qint64, width);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("strobe.wav"));
    const ProcessRun run = runProgram(
        kStrobe,
        {QStringLiteral("--rate"), QString::number(rate), QStringLiteral("--pulse"),
         QStringLiteral("0.5"), QStringLiteral("--sample-rate"), QString::number(sampleRate),
         QStringLiteral("--seconds"), QStringLiteral("3"), QStringLiteral("--wav"), path});
    QVERIFY2(!run.crashed && run.exitCode == 0, qPrintable(run.err));
    const std::optional<Sound> sound = readSound(path);
    QVERIFY(sound);
    QCOMPARE(sound->rate, sampleRate);
    QCOMPARE(sound->channels, 1);
    QCOMPARE(sound->samples.size(), std::size_t(3 * sampleRate));
    const auto pulses = pulsesOf(sound->samples);
    QCOMPARE(pulses.size(), std::size_t(3 * rate)); // exactly the rate, second by second
    qint64 expected = 0;
    for (std::size_t k = 0; k < pulses.size(); ++k) {
        QCOMPARE(pulses[k].first, expected);
        QCOMPARE(pulses[k].second, width);
        expected += periods[qsizetype(k) % periods.size()];
    }
    // Between the pulses, silence; in them, the pulse's level.
    qint64 high = 0;
    for (const float s : sound->samples) {
        QVERIFY(s == 0.0f || std::abs(s - timing::kPulseLevel) < 1e-4f);
        high += s != 0.0f;
    }
    QCOMPARE(high, qint64(pulses.size()) * width);
}

void TestStrobe::refusesBadUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("rate too low") << QStringList{"--rate", "9"}
                                  << "--rate: 9 is not a number from 10 to 1000 flashes a second";
    QTest::newRow("rate not a number")
        << QStringList{"--rate", "fast"} << "--rate: fast is not a number from 10 to 1000";
    QTest::newRow("pulse too short") << QStringList{"--pulse", "0.04"}
                                     << "--pulse: the pulse must be from 0.05 ms to half a period";
    QTest::newRow("pulse over half a period at 1000/s")
        << QStringList{"--rate", "1000", "--pulse", "0.6"}
        << "--pulse: the pulse must be from 0.05 ms to half a period (0.5 ms at 1000 a second)";
    QTest::newRow("a file of too many seconds") << QStringList{"--seconds", "601", "--wav", "x.wav"}
                                                << "--seconds: a file holds at most 600 s";
    QTest::newRow("odd sample rate") << QStringList{"--sample-rate", "44100.5"}
                                     << "--sample-rate: 44100.5 is not a whole number";
    QTest::newRow("file and output")
        << QStringList{"--wav", "x.wav", "--output", "a"} << "one at a time";
    QTest::newRow("unknown option") << QStringList{"--flash"} << "unknown option --flash";
    QTest::newRow("an argument") << QStringList{"x.wav"} << "ringlume-strobe takes options only";
    QTest::newRow("no value") << QStringList{"--rate"} << "--rate needs a value";
}

void TestStrobe::refusesBadUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.start(kStrobe, arguments);
    const ProcessRun run = finishRun(process);
    QVERIFY(!run.crashed);
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.startsWith(QStringLiteral("ringlume-strobe: ") + message),
             qPrintable(run.err));
    QCOMPARE(run.err.count(u'\n'), 1);
    QVERIFY(QDir(dir.path()).isEmpty());
}

void TestStrobe::cannotWrite()
{
    // A folder that is not there, and an existing file in a folder that refuses new files:
    // status 1, one line, and the file as it was.
    QTemporaryDir dir;
    const ProcessRun missing = runProgram(
        kStrobe, {QStringLiteral("--wav"), dir.filePath(QStringLiteral("none/strobe.wav"))});
    QCOMPARE(missing.exitCode, 1);
    QCOMPARE(missing.err.count(u'\n'), 1);
    QVERIFY(missing.err.startsWith(QStringLiteral("ringlume-strobe: ")));
    const QString target = dir.filePath(QStringLiteral("folder"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    const ProcessRun folder = runProgram(kStrobe, {QStringLiteral("--wav"), target});
    QCOMPARE(folder.exitCode, 1);
    QCOMPARE(folder.err.count(u'\n'), 1);
    QVERIFY(QDir(target).isEmpty());
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{QStringLiteral("folder")});
}

void TestStrobe::limitsAreTheSameEverywhere()
{
    // The train's limits as the program declares them, in --help and in the manual page.
    const ProcessRun help = runProgram(kStrobe, {QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    const QString text = QString::fromUtf8(help.out);
    const auto g = [](double v) { return QString::number(v, 'g', 6); };
    const QString rates =
        QStringLiteral("%1 to %2 (%3 by default")
            .arg(g(timing::kMinPulseRate), g(timing::kMaxPulseRate), g(timing::kDefaultPulseRate));
    QVERIFY2(text.contains(rates), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("%1 ms to half a period").arg(g(timing::kMinPulseMs))));
    QVERIFY(text.contains(QStringLiteral("%1 to %2 (the output's own")
                              .arg(timing::kMinSampleRate)
                              .arg(timing::kMaxSampleRate)));

    QFile page(QStringLiteral(MANUAL));
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QString manual = QString::fromUtf8(page.readAll()).replace(u'\n', u' ');
    QVERIFY(manual.contains(QStringLiteral("Flashes a second, from %1 to %2; %3 by default")
                                .arg(g(timing::kMinPulseRate), g(timing::kMaxPulseRate),
                                     g(timing::kDefaultPulseRate))));
    QVERIFY(manual.contains(QStringLiteral("from %1 to half a period (%2 ms at 100 a second)")
                                .arg(g(timing::kMinPulseMs), g(timing::maxPulseMs(100)))));
    QVERIFY(manual.contains(QStringLiteral("Samples a second, from %1 to %2")
                                .arg(timing::kMinSampleRate)
                                .arg(timing::kMaxSampleRate)));
    QVERIFY(manual.contains(QStringLiteral("a 60th of the period by default (%1 ms at 100")
                                .arg(timing::defaultPulseMs(100), 0, 'f', 3)));
}

QTEST_GUILESS_MAIN(TestStrobe)
#include "tst_strobe.moc"
