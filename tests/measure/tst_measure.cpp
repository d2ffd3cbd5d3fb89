// ringlume-measure itself: recordings in each format made from the physics, its readings as
// JSON and lines, and its exit status and one-line reason for every bad input.
#include "meterlimits.h"
#include "reportkeys.h"
#include "runtool.h"
#include "soundwriter.h"
#include "tone.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <limits>
#include <sys/stat.h>
#include <tuple>

namespace {

// A number looked up in the JSON report. The limit itself is allowed, so a tolerance of 0 asks for
// the exact value.
struct Expected
{
    QString key; // "wowFlutter/weighted2Sigma" for a nested one
    double value;
    double tolerance; // absolute
};

// Describes a file for write to make. Channels win over raw when both are given, and an empty name
// means, in badInput, that no file is written.
struct Recording
{
    QString name; // its extension picks nothing: the format does
    // libsndfile's container and sample encoding, joined with a bitwise or. It has no effect on
    // raw bytes.
    int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    std::vector<Tone> channels; // each channel's tone (all at the first one's rate)
    QByteArray raw;             // or, with no channels, these bytes as they stand
};

// Follows a key at most one level down, which is as deep as the expected keys go.
double valueAt(const QJsonObject &object, const QString &key)
{
    const QStringList path = key.split('/');
    // A key that is missing or not a number gives -1e9, far outside the tolerances used. The usual
    // default of 0 would pass unnoticed wherever 0 is expected, as with a speed error of 0.
    return path.size() == 1 ? object[path[0]].toDouble(-1e9)
                            : object[path[0]].toObject()[path[1]].toDouble(-1e9);
}

} // namespace

Q_DECLARE_METATYPE(Recording)
Q_DECLARE_METATYPE(QList<Expected>)
Q_DECLARE_METATYPE(std::vector<float>)

class MeasureTest : public QObject
{
    Q_OBJECT
private slots:
    void readings_data();
    void readings();
    void jsonKeys();
    void textLines_data();
    void textLines();
    void badInput_data();
    void badInput();
    void floatFiles_data();
    void floatFiles();
    void namesThatAreNotUtf8_data();
    void namesThatAreNotUtf8();
    void flacThroughAPipe();
    void limitsInHelpAndManual();

private:
    // Makes the file in m_dir and returns its path, or an empty string if that failed. A later
    // recording of the same name overwrites the earlier one, as the rows that share stereo.wav do.
    QString write(const Recording &recording);
    QTemporaryDir m_dir;
};

QString MeasureTest::write(const Recording &recording)
{
    const QString path = m_dir.filePath(recording.name);
    if (recording.channels.empty()) {
        QFile file(path);
        // Compares the bytes written with those wanted. Empty raw data passes with 0 of 0 and
        // leaves an empty file.
        return file.open(QIODevice::WriteOnly) && file.write(recording.raw) == recording.raw.size()
                   ? path
                   : QString();
    }
    std::vector<std::vector<float>> channels;
    for (const Tone &tone : recording.channels)
        channels.push_back(makeTone(tone));
    // The file takes the first channel's rate, while each tone was made at its own. A 3150 Hz tone
    // made at 96000 Hz would sound at 1575 Hz in a 48000 Hz file, so the rates have to agree.
    if (!writeSound(path.toStdString(), recording.format, int(recording.channels[0].rate),
                    channels))
        return {};
    return path;
}

// Fields a row leaves out keep the defaults of Tone. The first row shows some of them: 48000 Hz,
// 10 s and a steady speed but for the flutter added.
void MeasureTest::readings_data()
{
    QTest::addColumn<Recording>("recording");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QList<Expected>>("expected");
    const int pcm16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    // The 2σ of a sine is its peak × sin(0.95 × 90°), here 0.1 × 0.9969 = 0.0997 %. Weighting
    // changes nothing at 4 Hz, so both readings are the same, each allowed 2 % of its value.
    QTest::newRow("WAV 16-bit, 4 Hz at 0.1 %")
        << Recording{"a.wav", pcm16, {{.modulations = {{4, 0.001}}}}} << QStringList()
        << QList<Expected>{{"speedErrorPercent", 0, 0.0005},
                           {"wowFlutter/weighted2Sigma", 0.0997, 0.02 * 0.0997},
                           {"wowFlutter/unweighted2Sigma", 0.0997, 0.02 * 0.0997},
                           {"sampleRate", 48000, 0},
                           {"seconds", 10, 0.001},
                           {"channel", 1, 0}};
    // 3000 × 1.00123 = 3003.69 Hz.
    QTest::newRow("+0.123 % on a 3000 Hz tone")
        << Recording{"b.wav", pcm16, {{.hz = 3000, .speedError = 0.00123}}}
        << QStringList{"--tone", "3000"}
        << QList<Expected>{{"speedErrorPercent", 0.123, 0.0005},
                           {"carrierHz", 3003.69, 0.0005 / 100 * 3000},
                           {"toneHz", 3000, 0}};
    // A third of 100 rpm, 33.333, times 0.985 is 32.833 rpm. The tolerance is the speed's 0.0005 %
    // turned into rpm, about 0.00017.
    QTest::newRow("-1.5 % at 96 kHz in float")
        << Recording{"c.wav",
                     SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                     {{.rate = 96000, .speedError = -0.015}}}
        << QStringList()
        << QList<Expected>{{"speedErrorPercent", -1.5, 0.0005},
                           {"rpm", 100.0 / 3 * 0.985, 0.0005 / 100 * 33.4},
                           {"sampleRate", 96000, 0}};
    // The first channel holds a tone the meter would refuse: only the second is read.
    QTest::newRow("24-bit stereo at 44.1 kHz, second channel")
        << Recording{"d.wav",
                     SF_FORMAT_WAV | SF_FORMAT_PCM_24,
                     {{.rate = 44100, .hz = 1000}, {.rate = 44100, .speedError = 0.003}}}
        << QStringList{"--channel", "2"}
        << QList<Expected>{{"speedErrorPercent", 0.3, 0.0005}, {"channel", 2, 0}};
    // At 20 Hz the weighting leaves about half, 0.0506 of 0.0997, while the unweighted reading
    // keeps its full value. That tells the two readings apart, which the 4 Hz row can't.
    QTest::newRow("FLAC, 20 Hz at 0.1 %")
        << Recording{"e.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, {{.modulations = {{20, 0.001}}}}}
        << QStringList()
        << QList<Expected>{{"wowFlutter/weighted2Sigma", 0.0506, 0.06 * 0.0506},
                           {"wowFlutter/unweighted2Sigma", 0.0997, 0.06 * 0.0997}};
    QTest::newRow("AIFF, +0.05 %")
        << Recording{"f.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, {{.speedError = 0.0005}}}
        << QStringList() << QList<Expected>{{"speedErrorPercent", 0.05, 0.0005}};
    // Vorbis is lossy, yet the speed is held to the same tolerance as in the lossless formats.
    QTest::newRow("OGG, -0.2 %") << Recording{"g.ogg",
                                              SF_FORMAT_OGG | SF_FORMAT_VORBIS,
                                              {{.speedError = -0.002}}}
                                 << QStringList()
                                 << QList<Expected>{{"speedErrorPercent", -0.2, 0.0005}};
    // 45 rpm: 0.75 Hz once a turn.
    QTest::newRow("45 rpm, 0.1 % once a turn")
        << Recording{"h.wav", pcm16, {{.seconds = 20, .modulations = {{0.75, 0.001}}}}}
        << QStringList{"--rpm", "45"}
        << QList<Expected>{{"speedErrorPercent", 0, 0.0005},
                           {"nominalRpm", 45, 0},
                           {"rpm", 45, 0.0005 / 100 * 45},
                           {"wowFlutter/splitHz", 4, 0}};
}

void MeasureTest::readings()
{
    QFETCH(Recording, recording);
    QFETCH(QStringList, options);
    QFETCH(QList<Expected>, expected);
    const QString path = write(recording);
    QVERIFY(!path.isEmpty());
    // The row's options go first and the file last, in the order the usage line gives.
    const ProcessRun run = runProgram(MEASURE, options + QStringList{"--json", path});
    // A crash is ruled out first, since the exit code of a crashed process means nothing.
    QVERIFY2(!run.crashed && run.exitCode == 0, qPrintable(run.err));
    QJsonParseError error;
    const QJsonObject json = QJsonDocument::fromJson(run.out, &error).object();
    // Unreadable output would parse to an empty object and fail below as a missing value. This
    // names the real cause.
    QCOMPARE(error.error, QJsonParseError::NoError);
    // The path comes back exactly as it was given.
    QCOMPARE(json["file"].toString(), path);
    for (const Expected &e : expected) {
        const double got = valueAt(json, e.key);
        // The message names the key, as one row checks several values.
        QVERIFY2(
            std::abs(got - e.value) <= e.tolerance,
            qPrintable(QStringLiteral("%1: %2, expected %3").arg(e.key).arg(got).arg(e.value)));
    }
}

// Exactly the keys the report promises, and lines named by the turn.
void MeasureTest::jsonKeys()
{
    const double turn = 100.0 / 3 / 60;
    const QString path = write(
        {"keys.wav",
         SF_FORMAT_WAV | SF_FORMAT_PCM_16,
         {{.seconds = 20, .modulations = {{turn, 0.001}, {2 * turn, 0.0005}, {12, 0.0003}}}}});
    const ProcessRun run = runProgram(MEASURE, {"--json", path});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.endsWith("}\n") && run.out.count('\n') == 1);
    const QJsonObject json = QJsonDocument::fromJson(run.out).object();
    QCOMPARE(json.keys(), kMeterReportKeys);
    QStringList wowFlutter = json["wowFlutter"].toObject().keys();
    wowFlutter.sort();
    QCOMPARE(wowFlutter, (QStringList{"flutterRms", "splitHz", "unweighted2Sigma", "weighted2Sigma",
                                      "weightedRms", "wowRms"}));
    for (const QString &key : json.keys())
        if (key != "file" && key != "wowFlutter" && key != "peaks" && key != "segments")
            QVERIFY2(json[key].isDouble(), qPrintable(key));
    // One segment, the whole tone: its figures are the top-level ones.
    const QJsonArray segments = json["segments"].toArray();
    QCOMPARE(segments.size(), 1);
    const QJsonObject segment = segments[0].toObject();
    QStringList segmentKeys = segment.keys();
    segmentKeys.sort();
    QCOMPARE(segmentKeys, (QStringList{"carrierHz", "endSeconds", "speedErrorPercent",
                                       "startSeconds", "unweighted2Sigma", "weighted2Sigma"}));
    QVERIFY(segment["startSeconds"].toDouble() < 0.1 && segment["endSeconds"].toDouble() > 19.9);
    QCOMPARE(segment["speedErrorPercent"].toDouble(), json["speedErrorPercent"].toDouble());
    QCOMPARE(segment["weighted2Sigma"].toDouble(),
             json["wowFlutter"].toObject()["weighted2Sigma"].toDouble());
    const QJsonArray peaks = json["peaks"].toArray();
    QCOMPARE(peaks.size(), 3);
    const QJsonValue sources[] = {QJsonValue("once a turn"), QJsonValue("twice a turn"),
                                  QJsonValue(QJsonValue::Null)};
    const double hz[] = {turn, 2 * turn, 12}, percent[] = {0.1, 0.05, 0.03};
    for (int i = 0; i < 3; ++i) { // strongest first
        const QJsonObject peak = peaks[i].toObject();
        QStringList peakKeys = peak.keys();
        peakKeys.sort();
        QCOMPARE(peakKeys, (QStringList{"hz", "percent", "source"}));
        QVERIFY2(std::abs(peak["hz"].toDouble() - hz[i]) < 0.02, qPrintable(QString::number(i)));
        QVERIFY(std::abs(peak["percent"].toDouble() - percent[i]) < 0.06 * percent[i]);
        QCOMPARE(peak["source"], sources[i]);
    }
}

void MeasureTest::textLines_data()
{
    QTest::addColumn<double>("speedError");
    QTest::addColumn<QString>("speedLine");
    // 33.333 × 1.00123 = 33.374 rpm. The sign goes into the word fast or slow, so the number
    // printed has none, and the advice points the other way.
    QTest::newRow("fast")
        << 0.00123 << "Speed: 0.1230 % fast (33.374 rpm, nominal 33.33): turn the pitch down";
    QTest::newRow("slow") << -0.015
                          << "Speed: 1.5000 % slow (32.833 rpm, nominal 33.33): turn the pitch up";
}

void MeasureTest::textLines()
{
    QFETCH(double, speedError);
    QFETCH(QString, speedLine);
    const QString path = write(
        {"text.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, {{.speedError = speedError, .bits = 16}}});
    const ProcessRun run = runProgram(MEASURE, {path});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.err.isEmpty());
    // The output ends in a newline, which would otherwise add an empty last line.
    const QStringList lines = QString::fromUtf8(run.out).split('\n', Qt::SkipEmptyParts);
    // value gives an empty string when there are no lines, where indexing would go out of range.
    QCOMPARE(lines.value(0), speedLine);
    // Each reading in its line, with the standard it follows and its unit.
    const QStringList readings{
        "Wow & flutter, AES6 weighted 2σ: ", "Unweighted 2σ (0.1 to 200 Hz): ",
        "Weighted RMS (JIS, NAB): ", "Wow (under 4 Hz, RMS): ", "Flutter (over 4 Hz, RMS): "};
    for (const QString &reading : readings) {
        // Lines are found by how they begin, so their order is free.
        const auto line = std::find_if(lines.begin(), lines.end(),
                                       [&](const QString &l) { return l.startsWith(reading); });
        // Has to come before the next check, which reads through the iterator. A failure returns
        // here, so the end is never read.
        QVERIFY2(line != lines.end(), qPrintable(reading));
        // Cuts off the label and the two characters of the unit: "0.0004 %" leaves 0.0004. The
        // tone has no modulation, so each reading should be close to nothing.
        QVERIFY2(line->endsWith(" %") && line->mid(reading.size()).chopped(2).toDouble() < 0.001,
                 qPrintable(*line));
    }
    // The slope is zero but for rounding, which can leave either sign.
    QVERIFY(lines.contains("Drift: +0.0000 % a minute") ||
            lines.contains("Drift: -0.0000 % a minute"));
}

void MeasureTest::badInput_data()
{
    QTest::addColumn<Recording>("recording"); // none: the file is named by the options alone
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // the line on standard error, after the path if any
    const int pcm16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    const Recording none;
    const QString missing = m_dir.filePath("missing.wav");
    QTest::newRow("missing file") << none << QStringList{missing} << 1
                                  << missing + ": no such file";
    QTest::newRow("folder") << none << QStringList{m_dir.path()} << 1
                            << m_dir.path() + ": a folder, not a sound file";
    QTest::newRow("not audio") << Recording{.name = "notes.wav", .raw = "a shopping list\n"}
                               << QStringList() << 1
                               << "not a sound file this program reads (WAV, FLAC, AIFF, OGG)";
    QTest::newRow("empty file") << Recording{.name = "empty.flac", .raw = ""} << QStringList() << 1
                                << "an empty file";
    // libvorbis leaks on this one inside libsndfile; tests/lsan.supp names that.
    const QString whole = m_dir.filePath("whole.ogg");
    writeSound(whole.toStdString(), SF_FORMAT_OGG | SF_FORMAT_VORBIS, 48000, {makeTone({})});
    QFile ogg(whole);
    QTest::newRow("OGG cut to 200 bytes")
        << Recording{.name = "cut.ogg", .raw = ogg.open(QIODevice::ReadOnly) ? ogg.read(200) : ""}
        << QStringList() << 1
        << "a damaged or cut-short sound file (libsndfile: Supported file format but file is "
           "malformed)";
    QTest::newRow("silent") << Recording{"silent.wav", pcm16, {{.amplitude = 0}}} << QStringList()
                            << 1 << "no tone: the recording is silent";
    QTest::newRow("shorter than 5 s")
        << Recording{"short.wav", pcm16, {{.seconds = 4}}} << QStringList() << 1
        << "too short for a 2σ reading: 2.0 s of tone measured, 5 s "
           "needed after the first 2 s that the filters take to "
           "settle";
    QTest::newRow("tone far from the nominal")
        << Recording{"far.wav", pcm16, {{.hz = 1000}}} << QStringList() << 1
        << "no tone near 3150 Hz (within 10 %): the strongest frequency is 1000.0 Hz";
    QTest::newRow("tone above the file's band")
        << Recording{"band.wav", pcm16, {{.rate = 8000, .hz = 1000}}}
        << QStringList{"--tone", "3800"} << 1
        << "a 3800 Hz tone cannot be in a recording sampled at 8000 Hz";
    // The other test record's tone reads about 5 % off (3000 / 3150 − 1 = −4.76 %).
    QTest::newRow("a 3000 Hz record at the default tone")
        << Recording{"nab.wav", pcm16, {{.hz = 3000}}} << QStringList() << 1
        << "this looks like a 3000 Hz test record: choose 3000 Hz (--tone 3000)";
    QTest::newRow("a 3150 Hz record at --tone 3000: a reading and a warning")
        << Recording{"aes.wav", pcm16, {{.hz = 3150}}} << QStringList{"--tone", "3000"} << 0
        << "warning: this looks like a 3150 Hz test record: choose 3150 Hz";
    QTest::newRow("clipped: a reading and a warning")
        << Recording{"clipped.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, {{.amplitude = 1.2}}}
        << QStringList() << 0
        << "warning: the recording is clipped (peak 1.6 dBFS): lower the input level";
    QTest::newRow("noisy: a reading and a warning")
        << Recording{"noisy.wav", pcm16, {{.snrDb = 15.0}}} << QStringList() << 0
        << "warning: the tone is noisy (15 dB above the rest, under 25 dB): the wow and flutter "
           "readings are high by the noise";
    const Recording stereo{"stereo.wav", pcm16, {{}, {}}};
    QTest::newRow("channel beyond the file's")
        << stereo << QStringList{"--channel", "3"} << 2
        << "--channel 3: " + m_dir.filePath("stereo.wav") + " has 2 channels";
    QTest::newRow("channel 0") << stereo << QStringList{"--channel", "0"} << 2
                               << "--channel: 0 is not a channel number (1, 2, ...) (see --help)";
    QTest::newRow("tone too low") << stereo << QStringList{"--tone", "50"} << 2
                                  << "--tone: 50 is not a number from 100 to 20000 Hz (see --help)";
    QTest::newRow("tone not a number") << stereo << QStringList{"--tone=3k"} << 2
                                       << "--tone: 3k is not a number from 100 to 20000 Hz (see "
                                          "--help)";
    QTest::newRow("rpm 0") << stereo << QStringList{"--rpm", "0"} << 2
                           << "--rpm: 0 is not a number from 1 to 200 rpm (see --help)";
    QTest::newRow("value missing")
        << none << QStringList{"--tone"} << 2 << "--tone needs a value (HZ) (see --help)";
    QTest::newRow("unknown option")
        << stereo << QStringList{"--split", "6"} << 2 << "unknown option --split (see --help)";
    QTest::newRow("a file to --version") << none << QStringList{"--version", "x", "y"} << 2
                                         << "--version takes no file: x (see --help)";
    QTest::newRow("no file") << none << QStringList{"--json"} << 2
                             << "no file given: ringlume-measure [options] FILE (see --help)";
}

// Also runs the rows that end in a warning: they have status 0 and a reading, but write their one
// line to standard error in the same way.
void MeasureTest::badInput()
{
    QFETCH(Recording, recording);
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QString, message);
    QStringList arguments = options;
    if (!recording.name.isEmpty()) {
        const QString path = write(recording);
        QVERIFY(!path.isEmpty());
        arguments << path;
        // Status 1 is about the file, so its path comes first. Warnings and option errors are
        // compared as the table has them.
        if (status == 1)
            message = path + ": " + message;
    }
    const ProcessRun run = runProgram(MEASURE, arguments);
    QVERIFY(!run.crashed);
    QCOMPARE(run.exitCode, status);
    // All of standard error is compared, so a second line or a stray library message fails the
    // row.
    QCOMPARE(run.err, "ringlume-measure: " + message + "\n");
    QCOMPARE(run.out.isEmpty(),
             status != 0); // a reading goes with a warning, nothing with a failure
}

// "nan" or "inf" as printf writes a number that is not one ("infinite" is a word).
static bool holdsANonNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("\\b(nan|inf)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    return number.match(QString(text).remove(QStringLiteral("(NaN or infinite)"))).hasMatch();
}

void MeasureTest::floatFiles_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<std::vector<float>>("samples");
    QTest::addColumn<int>("status"); // -1: a reading or a reason, either of them in plain words
    QTest::addColumn<QString>("message");
    const std::vector<float> tone = makeTone({.seconds = 10});
    const auto with = [&](float value) {
        std::vector<float> samples = tone;
        samples[3 * 48000] = value;
        return samples;
    };
    std::vector<float> denormal = makeTone({.seconds = 8});
    denormal.resize(10 * 48000, 1e-40f);
    const QString once = QStringLiteral(
        "warning: 1 sample, 3.000 s into the recording, is not a number (NaN or infinite): read "
        "as a dropout, the tone around it measured");
    for (const auto &[bits, format] : {std::pair{32, SF_FORMAT_FLOAT}, {64, SF_FORMAT_DOUBLE}}) {
        const int wav = SF_FORMAT_WAV | format;
        const auto row = [&](const char *what) -> QTestData & {
            return QTest::addRow("%s, %d-bit float", what, bits) << wav;
        };
        row("NaN") << with(std::numeric_limits<float>::quiet_NaN()) << 0 << once;
        row("+Inf") << with(std::numeric_limits<float>::infinity()) << 0 << once;
        row("-Inf") << with(-std::numeric_limits<float>::infinity()) << 0 << once;
        row("one sample of 3e38") << with(3e38f) << -1 << QString();
        row("2 s of denormals after the tone")
            << denormal << 0
            << QStringLiteral("warning: the tone stops 8.0 s into the recording: measured up to "
                              "there");
        row("nothing but NaN") << std::vector<float>(48000, std::numeric_limits<float>::quiet_NaN())
                               << 1
                               << QStringLiteral(
                                      "no tone: the samples are not numbers (NaN or infinite)");
    }
}

// Float files damaged as files are: never a signal, never a reading of "nan" or "inf", and
// the same words as the meter's own for the samples that are not numbers.
void MeasureTest::floatFiles()
{
    QFETCH(int, format);
    QFETCH(std::vector<float>, samples);
    QFETCH(int, status);
    QFETCH(QString, message);
    const QString path = m_dir.filePath(QStringLiteral("float.wav"));
    QVERIFY(writeSound(path.toStdString(), format, 48000, {samples}));
    for (const QStringList &options : {QStringList(), QStringList{"--json"}}) {
        const ProcessRun run = runProgram(MEASURE, options + QStringList{path});
        QVERIFY(!run.crashed);
        QVERIFY2(!holdsANonNumber(QString::fromUtf8(run.out) + run.err),
                 qPrintable(QString::fromUtf8(run.out) + run.err));
        if (status == -1) {
            QVERIFY(run.exitCode == 0 || run.exitCode == 1);
            QVERIFY(run.err.startsWith(QStringLiteral("ringlume-measure: ")));
            continue;
        }
        QCOMPARE(run.exitCode, status);
        QCOMPARE(run.err, QStringLiteral("ringlume-measure: ") +
                              (status == 0 ? message : path + QStringLiteral(": ") + message) +
                              '\n');
        if (status == 0 && options.contains("--json")) {
            const QJsonObject json = QJsonDocument::fromJson(run.out).object();
            QCOMPARE(json["nonFiniteSamples"].toInt(-1), message.contains("not a number") ? 1 : 0);
            QVERIFY(std::abs(json["speedErrorPercent"].toDouble(1)) < 0.0005);
        }
    }
}

void MeasureTest::namesThatAreNotUtf8_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("file");      // as --json writes it
    QTest::addColumn<QString>("fileBytes"); // empty: no such key
    QTest::newRow("\\xff\\xfe") << QByteArray("bad\xff\xfename.wav")
                                << QStringLiteral("bad\uFFFD\uFFFDname.wav")
                                << QStringLiteral("626164fffe6e616d652e776176");
    QTest::newRow("Latin-1 \\xe9") << QByteArray("caf\xe9.wav") << QStringLiteral("caf\uFFFD.wav")
                                   << QStringLiteral("636166e92e776176");
    QTest::newRow("cut UTF-8") << QByteArray("cut\xc3.wav") << QStringLiteral("cut\uFFFD.wav")
                               << QStringLiteral("637574c32e776176");
    QTest::newRow("UTF-8 as it is")
        << QByteArray("café.wav") << QStringLiteral("café.wav") << QString();
}

// --json stays valid UTF-8 whatever bytes a file's name holds: python's JSON reader, which
// refuses anything else, takes it.
void MeasureTest::namesThatAreNotUtf8()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, file);
    QFETCH(QString, fileBytes);
    const QByteArray path = QFile::encodeName(m_dir.path()) + '/' + name;
    QVERIFY(writeSound(path.toStdString(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000,
                       {makeTone({.seconds = 8})}));
    // The name goes to the program as the bytes it is, through the shell's printf.
    QString octal;
    for (const char c : name)
        octal += QStringLiteral("\\%1").arg(int(static_cast<unsigned char>(c)), 3, 8, QChar('0'));
    QProcess measure;
    measure.setWorkingDirectory(m_dir.path());
    measure.start(
        "sh", {"-c", QStringLiteral("exec \"$0\" --json \"$(printf '%1')\"").arg(octal), MEASURE});
    const ProcessRun run = finishRun(measure);
    QFile::remove(QFile::decodeName(path));
    QVERIFY2(!run.crashed && run.exitCode == 0, qPrintable(run.err));
    QProcess python;
    python.start("python3", {"-m", "json.tool"});
    python.write(run.out);
    python.closeWriteChannel();
    const ProcessRun parsed = finishRun(python);
    QVERIFY2(!parsed.crashed && parsed.exitCode == 0, qPrintable(parsed.err));
    const QJsonObject json = QJsonDocument::fromJson(run.out).object();
    QCOMPARE(json["file"].toString(), file);
    QCOMPARE(json.contains("fileBytes"), !fileBytes.isEmpty());
    QCOMPARE(json["fileBytes"].toString(), fileBytes);
}

// A FLAC file read from a FIFO cannot be looked at from its start again; a WAV file can be
// read through one, as a pipe's user expects.
void MeasureTest::flacThroughAPipe()
{
    const QString fifo = m_dir.filePath(QStringLiteral("pipe"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    for (const auto &[name, format, status] :
         {std::tuple{"pipe.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1},
          std::tuple{"pipe.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0}}) {
        const QString source = m_dir.filePath(QString::fromLatin1(name));
        QVERIFY(writeSound(source.toStdString(), format, 48000, {makeTone({.seconds = 8})}));
        // The writer opens the pipe itself (opening it waits for the reader); stopped by the
        // test if the program left the pipe before its end.
        QProcess writer;
        writer.start("sh", {"-c", "exec cat \"$0\" > \"$1\"", source, fifo});
        const ProcessRun run = runProgram(MEASURE, {fifo}, {.timeoutMs = 20000});
        writer.kill();
        writer.waitForFinished();
        QVERIFY(!run.crashed);
        QCOMPARE(run.exitCode, status);
        if (status == 1)
            QCOMPARE(run.err, "ringlume-measure: " + fifo +
                                  ": a stream (a pipe) that cannot be read from the start again, "
                                  "as this kind of sound file needs: save it to a file and "
                                  "measure that\n");
        else
            QVERIFY(run.out.startsWith("Speed: on speed"));
    }
    QFile::remove(fifo);
}

// The help and the manual page state the limits the meter works to, as the table has them.
void MeasureTest::limitsInHelpAndManual()
{
    const auto n = [](double value) { return QString::number(value); };
    const ProcessRun help = runProgram(MEASURE, {"--help"});
    QCOMPARE(help.exitCode, 0);
    const QString helpText = QString::fromUtf8(help.out);
    QFile page(MANUAL);
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QString manual = QString::fromUtf8(page.readAll()).replace("\\-", "-");
    const QString tones = n(meter::kLowestToneHz) + " to " + n(meter::kHighestToneHz) + " Hz";
    const QString rpms = n(meter::kLowestRpm) + " to " + n(meter::kHighestRpm) + " rpm";
    const QStringList both{tones, rpms, n(meter::kDefaultToneHz) + " by default"};
    for (const QString &phrase : both) {
        QVERIFY2(helpText.contains(phrase), qPrintable(phrase));
        QVERIFY2(manual.contains(phrase), qPrintable(phrase));
    }
    const QStringList inManual{
        n(meter::kLowestSampleRate / 1000) + " to " + n(meter::kHighestSampleRate / 1000) + " kHz",
        "\\(+-" + n(100 * meter::kToneWindow) + " % of the nominal",
        n(meter::kNoisyBelowDb) + " dB above everything else",
        "first " + n(meter::kSettleSeconds) + " s",
        n(meter::kMinimumSeconds) + " s more",
        n(meter::kSettleSeconds + meter::kMinimumSeconds) + " s or more",
        "under " + n(meter::kOnSpeedPercent) + " %",
    };
    for (const QString &phrase : inManual)
        QVERIFY2(manual.contains(phrase), qPrintable(phrase));
}

QTEST_GUILESS_MAIN(MeasureTest)
#include "tst_measure.moc"
