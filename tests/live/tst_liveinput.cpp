#include "liveinput.h"
#include "soundserver.h"
#include "soundwriter.h"
#include "tone.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

namespace {

// Asks for the list anew at each call, so the QTRY macros can poll it while the server adds or
// drops the device. The name has to match exactly.
bool listed(const QString &name)
{
    const QList<audio::InputDevice> inputs = audio::audioInputs();
    return std::any_of(inputs.begin(), inputs.end(),
                       [&](const audio::InputDevice &input) { return input.name == name; });
}

// The tone's frequency from its rising zero crossings, interpolated between samples, over
// the stretch where it is loud (the capture has silence before and after).
double frequencyOf(const std::vector<float> &x, int rate)
{
    // With nothing as loud as 0.1, first runs to the end, the second loop stops at once and the
    // result is 0.
    std::size_t first = 0, last = x.size();
    while (first < x.size() && std::abs(x[first]) < 0.1f)
        ++first;
    while (last > first && std::abs(x[last - 1]) < 0.1f)
        --last;
    // Another 20 ms goes from each end, 960 samples at 48000 Hz, so that the tone's edges don't
    // count.
    const std::size_t margin = std::size_t(rate / 50);
    first += margin;
    // The indices are unsigned: without this test a short stretch would wrap round to a huge last
    // and the loop would read past the end.
    last = last > margin ? last - margin : 0;
    double firstCrossing = -1, lastCrossing = -1;
    int crossings = 0;
    for (std::size_t i = first + 1; i < last; ++i) {
        if (x[i - 1] < 0 && x[i] >= 0) {
            // From -0.03 to 0.01 the crossing lies 0.03 / 0.04 = 0.75 of the way from sample i -
            // 1. The divisor can't be zero, as the first sample is below zero and the second
            // isn't.
            const double at = double(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (firstCrossing < 0)
                firstCrossing = at;
            lastCrossing = at;
            ++crossings;
        }
    }
    // The crossings enclose one period fewer than their number: 1001 of them over 48000 samples at
    // 48000 Hz make 1000 Hz. A single crossing encloses none, hence 0.
    return crossings > 1 ? (crossings - 1) * rate / (lastCrossing - firstCrossing) : 0;
}

Tone toneOf(double hz, double amplitude)
{
    Tone tone;
    tone.hz = hz;
    tone.amplitude = amplitude;
    return tone;
}

} // namespace

// Live input from a real sound server's line input, with tones played into it.
class TestLiveInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void listsTheLineInputByItsName();
    void anUnknownInputIsRefusedWithTheList();
    void readsTheTonePlayed_data();
    void readsTheTonePlayed();
    void keepsWhatCameBeforeTheInputWentAway();
    void anInputThatSendsNothingStops();
    void noInputAtAll();
    // Last: Qt keeps the inputs of a server that has gone in its list.
    void survivesTheServerAndResumesWhenItIsBack();
    void noSoundServer();

private:
    QString toneFile(Tone tone, double seconds);
    QTemporaryDir dir;
    int files = 0;
};

void TestLiveInput::initTestCase()
{
    QVERIFY(dir.isValid());
    // Checked ahead of the wait, so a run without the server says why instead of only timing out.
    QVERIFY2(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"), "needs the test sound server");
    QTRY_VERIFY_WITH_TIMEOUT(listed(soundserver::kSource), 10000);
}

void TestLiveInput::cleanup()
{
    if (!audio::soundServerRunning())
        QVERIFY(soundserver::startServer());
    if (!listed(soundserver::kSource)) {
        QVERIFY(soundserver::restoreLineInput());
        QTRY_VERIFY_WITH_TIMEOUT(listed(soundserver::kSource), 10000);
    }
}

QString TestLiveInput::toneFile(Tone tone, double seconds)
{
    tone.seconds = seconds;
    const QString path = dir.filePath(QStringLiteral("tone%1.wav").arg(++files));
    const bool written = writeWav(path.toStdString(), makeTone(tone), 48000);
    return written ? path : QString();
}

void TestLiveInput::listsTheLineInputByItsName()
{
    const QList<audio::InputDevice> inputs = audio::audioInputs();
    QVERIFY(listed(soundserver::kSource));
    // Monitors of outputs are no inputs a user plugs a turntable into.
    for (const audio::InputDevice &input : inputs)
        QVERIFY2(!input.name.endsWith(QStringLiteral(".monitor")), qPrintable(input.name));
}

void TestLiveInput::anUnknownInputIsRefusedWithTheList()
{
    audio::LiveInput input;
    // open returns a text when it refuses and an empty optional when it succeeds.
    const std::optional<QString> refused = input.open(QStringLiteral("alsa_input.nothing"));
    QVERIFY(refused);
    QCOMPARE(*refused, QStringLiteral("no audio input called \"alsa_input.nothing\"; the inputs "
                                      "are: ringlume_line"));
    QVERIFY(!input.isOpen());
}

void TestLiveInput::readsTheTonePlayed_data()
{
    QTest::addColumn<double>("amplitude");
    QTest::addColumn<double>("peak");
    QTest::addColumn<bool>("clipped");
    QTest::newRow("half scale") << 0.5 << 0.5 << false;
    QTest::newRow("a quarter") << 0.25 << 0.25 << false;
    // Past full scale the 16-bit sink clips, as a card's converter does.
    QTest::newRow("driven past full scale") << 1.5 << 1.0 << true;
}

void TestLiveInput::readsTheTonePlayed()
{
    QFETCH(double, amplitude);
    QFETCH(double, peak);
    QFETCH(bool, clipped);
    const QString file = toneFile(toneOf(1000, amplitude), 1.5);
    QVERIFY(!file.isEmpty());

    audio::LiveInput input;
    std::vector<float> got;
    audio::Level loudest;
    // Connected before open, so that no early block is missed. The peak is the highest of all
    // blocks, and one clipped block marks the whole capture.
    connect(&input, &audio::LiveInput::samples, this,
            [&](const std::vector<float> &block, audio::Level level) {
                got.insert(got.end(), block.begin(), block.end());
                loudest.peak = std::max(loudest.peak, level.peak);
                loudest.clipped = loudest.clipped || level.clipped;
            });
    const std::optional<QString> refused = input.open(soundserver::kSource);
    // value_or keeps the message valid when there is no refusal, where reading the empty optional
    // would be undefined.
    QVERIFY2(!refused, qPrintable(refused.value_or(QString())));
    QCOMPARE(input.name(), soundserver::kSource);
    QCOMPARE(input.sampleRate(), 48000);

    const auto player = soundserver::play(file);
    // Waiting for the process doesn't run this thread's event loop. The qWait below does, so
    // blocks queued for this thread are still delivered before close.
    QVERIFY(player->waitForFinished(20000));
    QCOMPARE(player->exitCode(), 0);
    QTest::qWait(500); // the last of it reaches the input a little later
    input.close();

    // More than a second of the 1.5 s tone has to arrive.
    QVERIFY2(got.size() > 48000, qPrintable(QString::number(got.size())));
    QVERIFY2(std::abs(loudest.peak - peak) < 0.01, qPrintable(QString::number(loudest.peak)));
    QCOMPARE(loudest.clipped, clipped);
    // The clipped row is judged by its level alone.
    if (!clipped) {
        const double hz = frequencyOf(got, 48000);
        QVERIFY2(std::abs(hz - 1000) < 0.05, qPrintable(QString::number(hz, 'f', 4)));
    }
}

void TestLiveInput::keepsWhatCameBeforeTheInputWentAway()
{
    const QString file = toneFile(toneOf(1000, 0.5), 6);
    audio::LiveInput input;
    std::size_t got = 0, all = 0;
    connect(&input, &audio::LiveInput::samples, this,
            [&](const std::vector<float> &block, audio::Level level) {
                all += block.size();
                if (level.peak > 0.4f)
                    got += block.size();
            });
    QSignalSpy lost(&input, &audio::LiveInput::lost);
    QVERIFY(!input.open(soundserver::kSource));
    const auto player = soundserver::play(file);
    QTRY_VERIFY_WITH_TIMEOUT(got > 24000, 10000);

    QVERIFY(soundserver::removeLineInput());
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 10000);
    QCOMPARE(lost.at(0).at(0).toString(), audio::vanishedText(soundserver::kSource));
    QCOMPARE(lost.at(0).at(0).toString(),
             QStringLiteral("the audio input \"ringlume_line\" went away mid-measurement: the "
                            "readings are those up to then"));
    QCOMPARE(lost.at(0).at(1).value<audio::Loss>(), audio::Loss::InputGone);
    QVERIFY(!input.isOpen());
    QVERIFY(got > 24000);
    player->kill();
    player->waitForFinished();

    // Plugged in again: said once, and opened again from the signal, as a window that
    // resumes by itself does.
    QSignalSpy returned(&input, &audio::LiveInput::returned);
    std::optional<QString> reopened = QStringLiteral("not yet");
    connect(&input, &audio::LiveInput::returned, this,
            [&] { reopened = input.open(input.name()); });
    QVERIFY(input.isWatching());
    QVERIFY(soundserver::restoreLineInput());
    QTRY_COMPARE_WITH_TIMEOUT(returned.count(), 1, 10000);
    QVERIFY2(!reopened, qPrintable(reopened.value_or(QString())));
    QVERIFY(input.isOpen() && !input.isWatching());
    const std::size_t before = all;
    QTRY_VERIFY_WITH_TIMEOUT(all > before + 4800, 10000);
    QCOMPARE(returned.count(), 1);
    QCOMPARE(lost.count(), 1);
}

void TestLiveInput::anInputThatSendsNothingStops()
{
    audio::LiveInput input;
    std::size_t got = 0;
    connect(&input, &audio::LiveInput::samples, this,
            [&](const std::vector<float> &block, audio::Level) { got += block.size(); });
    QSignalSpy lost(&input, &audio::LiveInput::lost);
    QVERIFY(!input.open(soundserver::kSource));
    QTRY_VERIFY_WITH_TIMEOUT(got > 4800, 10000);
    QVERIFY(soundserver::suspendLineInput(true));
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 10000);
    QVERIFY(soundserver::suspendLineInput(false));
    QCOMPARE(lost.at(0).at(1).value<audio::Loss>(), audio::Loss::Silent);
    QCOMPARE(lost.at(0).at(0).toString(),
             QStringLiteral("the audio input \"ringlume_line\" sent nothing for 3 s (is another "
                            "program using it?): the readings are those up to then"));
    QVERIFY(!input.isOpen());
}

// The server ended mid-reading: what came before stays, nothing crashes, and once a server
// runs again the same input is said to be back and reads again.
void TestLiveInput::survivesTheServerAndResumesWhenItIsBack()
{
    const QString file = toneFile(toneOf(1000, 0.5), 8);
    audio::LiveInput input;
    std::size_t loud = 0, all = 0;
    connect(&input, &audio::LiveInput::samples, this,
            [&](const std::vector<float> &block, audio::Level level) {
                all += block.size();
                if (level.peak > 0.4f)
                    loud += block.size();
            });
    QSignalSpy lost(&input, &audio::LiveInput::lost);
    QSignalSpy returned(&input, &audio::LiveInput::returned);
    QVERIFY(!input.open(soundserver::kSource));
    const auto player = soundserver::play(file);
    QTRY_VERIFY_WITH_TIMEOUT(loud > 48000, 10000);

    QVERIFY(soundserver::stopServer());
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 10000);
    QCOMPARE(lost.at(0).at(1).value<audio::Loss>(), audio::Loss::ServerGone);
    QCOMPARE(lost.at(0).at(0).toString(),
             QStringLiteral("the sound server stopped mid-measurement: the readings are those up "
                            "to then"));
    QVERIFY(!input.isOpen());
    QVERIFY(loud > 48000);
    player->waitForFinished();
    QVERIFY(input.isWatching());
    QTest::qWait(500);
    QCOMPARE(returned.count(), 0); // no server, no input

    QVERIFY(soundserver::startServer());
    QTRY_COMPARE_WITH_TIMEOUT(returned.count(), 1, 15000);
    const std::optional<QString> refused = input.open(input.name());
    QVERIFY2(!refused, qPrintable(refused.value_or(QString())));
    const std::size_t before = all;
    QTRY_VERIFY_WITH_TIMEOUT(all > before + 24000, 10000);
    QCOMPARE(lost.count(), 1);
}

void TestLiveInput::noInputAtAll()
{
    // Without the line input the sound system offers only the sink's monitor, which is no input.
    QVERIFY(soundserver::removeLineInput());
    QTRY_VERIFY_WITH_TIMEOUT(audio::audioInputs().isEmpty(), 10000);
    audio::LiveInput input;
    // With no name asked for, the refusal is the general one; a named input is named in the text,
    // as the next check shows.
    QCOMPARE(input.open(QString()), audio::noInputText());
    QCOMPARE(input.open(soundserver::kSource),
             QStringLiteral("no audio input called \"ringlume_line\": the sound system offers "
                            "none"));
}

void TestLiveInput::noSoundServer()
{
    QVERIFY(soundserver::stopServer());
    QVERIFY(!audio::soundServerRunning());
    QCOMPARE(audio::noInputText(), QStringLiteral("no sound server is running"));
    audio::LiveInput input;
    QCOMPARE(input.open(soundserver::kSource), QStringLiteral("no sound server is running"));
    QVERIFY(soundserver::startServer());
    QVERIFY(audio::soundServerRunning());
}

QTEST_GUILESS_MAIN(TestLiveInput)
#include "tst_liveinput.moc"
