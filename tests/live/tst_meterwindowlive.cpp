#include "dialogfields.h"
#include "filedialog.h"
#include "liveinput.h"
#include "meterwindow.h"
#include "modalscript.h"
#include "privatesettings.h"
#include "soundserver.h"
#include "soundwriter.h"
#include "tone.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// A 3150 Hz tone 0.15 % fast with a 4 Hz flutter of 0.1 % peak: by hand, a speed error of
// +0.1500 % and a weighted 2σ of 0.0997 % (0.1 × sin(0.95 × 90°), 0 dB at 4 Hz). Over one
// turn at 33⅓ (7.2 cycles of the flutter) the flutter leaves at most
// 0.1 % × |sin(7.2π)| / (7.2π) = 0.0026 % in the mean.
constexpr double kError = 0.15;
constexpr double kWeighted = 0.0997;
constexpr double kTurnSeconds = 1.8;

// Compares whole names against a list fetched at each call, so it can be polled.
bool listed(const QString &name)
{
    const QList<audio::InputDevice> inputs = audio::audioInputs();
    return std::any_of(inputs.begin(), inputs.end(),
                       [&](const audio::InputDevice &input) { return input.name == name; });
}

} // namespace

// The meter's window reading the test sound server's line input, driven as a user does.
class TestMeterWindowLive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void readsTheToneAsItPlays();
    void listensUntilAWholeTurnIsHeard();
    void refreshesTenTimesASecond();
    void holdFreezesTheReadings();
    void resetStartsOver();
    void savesTheReadingsAsJson();
    void keepsTheReadingsWhenTheInputGoesAway();
    void survivesTheSoundServerGoing();
    void followsATurnOfThePitch();
    void closingTheWindowStopsListening();

private:
    // Widgets are found by object name, so renaming one in the window breaks the tests that use
    // it.
    template<typename T> T *child(const char *name) { return field<T>(window.get(), name); }
    QString text(const char *label) { return child<QLabel>(label)->text(); }
    bool measuring()
    {
        // shown() can be null while there are no readings, so it is tested before it is read.
        return window->shown() && window->shown()->status == meter::Status::Measuring;
    }

    QTemporaryDir dir;
    // The window starts from its own defaults, whatever an earlier run left remembered.
    PrivateSettings settings;
    std::unique_ptr<MeterWindow> window;
    std::unique_ptr<QProcess> player;
    QString toneFile;
    // What the headline said at each showing from the start, and how much of the segment
    // being heard had been measured then.
    struct Headline
    {
        QString speed;
        QString verdict;
        QString status;
        double segmentSeconds = 0;
        double inputSeconds = 0;
    };
    QList<Headline> headlines;
};

void TestMeterWindowLive::initTestCase()
{
    QVERIFY(dir.isValid());
    QTRY_VERIFY_WITH_TIMEOUT(listed(soundserver::kSource), 10000);
    Tone tone;
    tone.seconds = 60;
    tone.speedError = kError / 100;
    tone.modulations = {{4, 0.001}};
    toneFile = dir.filePath(QStringLiteral("tone.wav"));
    QVERIFY(writeWav(toneFile.toStdString(), makeTone(tone), 48000));

    window = std::make_unique<MeterWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto *inputs = child<QComboBox>("inputs");
    const int line = inputs->findData(soundserver::kSource);
    QVERIFY(line >= 0);
    inputs->setCurrentIndex(line);
    connect(window.get(), &MeterWindow::readingsShown, this, [this] {
        const meter::Measurement &m = *window->shown();
        const bool heard = m.segment >= 0 && m.segment < int(m.segments.size());
        const meter::Segment segment =
            heard ? m.segments[std::size_t(m.segment)] : meter::Segment{};
        headlines.append({text("speedError"), text("advice"), text("message"),
                          segment.endSeconds - segment.startSeconds, m.inputSeconds});
    });
    QTest::mouseClick(child<QPushButton>("start"), Qt::LeftButton);
    QCOMPARE(child<QPushButton>("start")->text(), QStringLiteral("&Stop"));
    player = soundserver::play(toneFile);
}

void TestMeterWindowLive::cleanupTestCase()
{
    if (player) {
        player->kill();
        player->waitForFinished();
    }
    window.reset();
    if (!listed(soundserver::kSource) && !soundserver::restoreLineInput())
        QVERIFY(soundserver::startServer());
}

void TestMeterWindowLive::readsTheToneAsItPlays()
{
    // Five seconds of tone for a 2σ reading, and about one before the samples come.
    QTRY_VERIFY_WITH_TIMEOUT(measuring() && window->shown()->seconds > 8, 30000);
    const meter::Measurement m = *window->shown();
    QVERIFY2(std::abs(m.speedErrorPercent - kError) < 0.002,
             qPrintable(QString::number(m.speedErrorPercent, 'f', 5)));
    QVERIFY2(std::abs(m.weighted2Sigma - kWeighted) < 0.1 * kWeighted,
             qPrintable(QString::number(m.weighted2Sigma, 'f', 5)));
    QCOMPARE(text("source"), QStringLiteral("Live from ringlume_line at 48000 Hz"));
    // The big number is the speed over the last whole turn.
    const double now = text("speedError").section(QLatin1Char(' '), 0, 0).toDouble();
    QVERIFY2(std::abs(now - kError) < 0.0026 + 0.002, qPrintable(text("speedError")));
    QCOMPARE(text("advice"), QStringLiteral("fast: turn the pitch down"));
    QVERIFY2(text("weighted2Sigma").startsWith(QStringLiteral("0.09")) ||
                 text("weighted2Sigma").startsWith(QStringLiteral("0.10")),
             qPrintable(text("weighted2Sigma")));
    QVERIFY(child<QPushButton>("saveReport")->isEnabled());
}

void TestMeterWindowLive::listensUntilAWholeTurnIsHeard()
{
    QVERIFY(!headlines.isEmpty());
    QCOMPARE(headlines.first().speed, QStringLiteral("listening…"));
    QCOMPARE(headlines.first().verdict, QStringLiteral("listening…"));
    bool judged = false;
    for (const Headline &h : std::as_const(headlines)) {
        // The filters settling is the normal start, not a fault.
        QVERIFY2(!h.status.contains(QStringLiteral("too short")), qPrintable(h.status));
        const bool listening = h.verdict == QStringLiteral("listening…");
        QCOMPARE(h.speed == QStringLiteral("listening…"), listening);
        if (listening)
            continue;
        judged = true;
        QVERIFY2(h.segmentSeconds >= kTurnSeconds - 0.01,
                 qPrintable(QStringLiteral("%1 after %2 s").arg(h.verdict).arg(h.segmentSeconds)));
        // Whole turns of a tone 0.15 % fast are never within the ±0.1 % tolerance.
        QCOMPARE(h.verdict, QStringLiteral("fast: turn the pitch down"));
    }
    QVERIFY(judged);
}

void TestMeterWindowLive::refreshesTenTimesASecond()
{
    QSignalSpy shown(window.get(), &MeterWindow::readingsShown);
    QTest::qWait(2000);
    // Ten a second for two seconds.
    QVERIFY2(shown.count() >= 20, qPrintable(QString::number(shown.count())));
}

void TestMeterWindowLive::holdFreezesTheReadings()
{
    QTest::mouseClick(child<QCheckBox>("hold"), Qt::LeftButton);
    QVERIFY(child<QCheckBox>("hold")->isChecked());
    // Set up after the click, so that only refreshes during the hold are counted.
    QSignalSpy shown(window.get(), &MeterWindow::readingsShown);
    const double before = window->shown()->seconds;
    const QString rpm = text("rpm");
    QTest::qWait(1000);
    QCOMPARE(shown.count(), 0);
    QCOMPARE(text("rpm"), rpm);                       // the readings shown stay as they were ...
    QVERIFY(window->shown()->seconds > before + 0.5); // ... while the measuring goes on
    // The second click lets go of the hold, which the following tests need, as they read the
    // labels.
    QTest::mouseClick(child<QCheckBox>("hold"), Qt::LeftButton);
    QTRY_VERIFY(shown.count() > 0);
}

void TestMeterWindowLive::resetStartsOver()
{
    const double before = window->shown()->seconds;
    QTest::mouseClick(child<QPushButton>("reset"), Qt::LeftButton);
    QCOMPARE(text("weighted2Sigma"), QStringLiteral("–"));
    QVERIFY(!child<QPushButton>("saveReport")->isEnabled());
    QCOMPARE(text("source"), QStringLiteral("Live from ringlume_line at 48000 Hz"));
    QTRY_VERIFY_WITH_TIMEOUT(window->shown() && window->shown()->inputSeconds > 0.5, 5000);
    QVERIFY2(window->shown()->inputSeconds < before,
             qPrintable(
                 QStringLiteral("%1 s after %2 s").arg(window->shown()->inputSeconds).arg(before)));
    QTRY_VERIFY_WITH_TIMEOUT(measuring(), 20000);
}

void TestMeterWindowLive::savesTheReadingsAsJson()
{
    const QString path = dir.filePath(QStringLiteral("live.json"));
    // The answer is prepared before the click, since a modal dialog opened by the click holds it
    // up until it is closed.
    ModalScript script;
    // Stays false if the dialog never came or could not be filled in, which tells that apart from
    // a report that failed to save.
    bool answered = false;
    script.then<QFileDialog>([&](QFileDialog *dialog) {
        answered = answerFileDialog(dialog, path, QDialogButtonBox::Save);
    });
    QTest::mouseClick(child<QPushButton>("saveReport"), Qt::LeftButton);
    QVERIFY(script.ranAsPlanned("saving the report"));
    QVERIFY(answered);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    // For a live measurement the report's file entry holds the input's name.
    QCOMPARE(json.value(QStringLiteral("file")).toString(), soundserver::kSource);
    QCOMPARE(json.value(QStringLiteral("sampleRate")).toInt(), 48000);
    QVERIFY(std::abs(json.value(QStringLiteral("speedErrorPercent")).toDouble() - kError) < 0.002);
    const double weighted = json.value(QStringLiteral("wowFlutter"))
                                .toObject()
                                .value(QStringLiteral("weighted2Sigma"))
                                .toDouble();
    QVERIFY2(std::abs(weighted - kWeighted) < 0.1 * kWeighted,
             qPrintable(QString::number(weighted)));
    QCOMPARE(text("message"), QStringLiteral("Report saved to %1").arg(path));
}

void TestMeterWindowLive::keepsTheReadingsWhenTheInputGoesAway()
{
    const std::size_t segments = window->shown()->segments.size();
    QVERIFY(soundserver::removeLineInput());
    const QString lost = audio::lossText(audio::Loss::InputGone, soundserver::kSource);
    QTRY_VERIFY_WITH_TIMEOUT(text("message").startsWith(lost.chopped(1)), 10000);
    QVERIFY2(text("message").contains(QStringLiteral("The readings up to then are kept")),
             qPrintable(text("message")));
    QCOMPARE(child<QPushButton>("start")->text(), QStringLiteral("&Resume"));
    // The readings up to then stay, and nothing from elsewhere is added to them.
    const QString speed = text("speedError");
    const double seconds = window->shown()->inputSeconds;
    QTest::qWait(1000);
    QCOMPARE(text("speedError"), speed);
    QCOMPARE(window->shown()->inputSeconds, seconds);
    QVERIFY(window->shown()->status == meter::Status::Measuring);
    QVERIFY(std::abs(window->shown()->speedErrorPercent - kError) < 0.002);

    // Plugged in again, the same input is read on by itself: a new segment after the gap,
    // the earlier ones kept.
    QVERIFY(soundserver::restoreLineInput());
    QTRY_COMPARE_WITH_TIMEOUT(child<QPushButton>("start")->text(), QStringLiteral("&Stop"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(window->shown()->inputSeconds > seconds + 3 &&
                                 window->shown()->segments.size() > segments,
                             20000);
    QVERIFY(std::abs(window->shown()->segments.front().speedErrorPercent - kError) < 0.002);
    QTRY_VERIFY_WITH_TIMEOUT(text("speedError").startsWith(QStringLiteral("+0.1")), 10000);
}

void TestMeterWindowLive::survivesTheSoundServerGoing()
{
    QTRY_VERIFY_WITH_TIMEOUT(measuring(), 10000);
    const std::size_t segments = window->shown()->segments.size();
    QVERIFY(soundserver::stopServer());
    const QString lost = audio::lossText(audio::Loss::ServerGone, soundserver::kSource);
    QTRY_VERIFY_WITH_TIMEOUT(text("message").startsWith(lost.chopped(1)), 10000);
    QCOMPARE(child<QPushButton>("start")->text(), QStringLiteral("&Resume"));
    const double seconds = window->shown()->inputSeconds;
    QVERIFY(window->shown()->status == meter::Status::Measuring);
    QVERIFY(window->isVisible());

    // The server back, and the record playing again: the readings go on by themselves.
    QVERIFY(soundserver::startServer());
    player->kill();
    player->waitForFinished();
    player = soundserver::play(toneFile);
    QTRY_COMPARE_WITH_TIMEOUT(child<QPushButton>("start")->text(), QStringLiteral("&Stop"), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(window->shown()->inputSeconds > seconds + 3 &&
                                 window->shown()->segments.size() > segments,
                             30000);
    QVERIFY(window->shown()->segments.size() >= 2);
}

void TestMeterWindowLive::followsATurnOfThePitch()
{
    // +0.05 % for 8 s, then the pitch turned up to +0.35 %, as a hand on the control does.
    Tone tone;
    tone.seconds = 20;
    tone.speedError = 0.0005;
    tone.stepAt = 8;
    tone.stepError = 0.0035;
    const QString file = dir.filePath(QStringLiteral("step.wav"));
    QVERIFY(writeWav(file.toStdString(), makeTone(tone), 48000));
    player->kill();
    player->waitForFinished();
    QTRY_VERIFY_WITH_TIMEOUT(listed(soundserver::kSource), 10000);
    QCOMPARE(child<QPushButton>("start")->text(), QStringLiteral("&Stop"));
    const qsizetype from = headlines.size();
    player = soundserver::play(file);
    QTRY_VERIFY_WITH_TIMEOUT(!window->shown()->pitchChanges.empty() &&
                                 std::abs(window->shown()->speedErrorPercent - 0.35) < 0.002 &&
                                 window->shown()->seconds > 4,
                             30000);
    QVERIFY2(text("pitchChange").contains(QStringLiteral("to +0.35")),
             qPrintable(text("pitchChange")));
    // The headline leaves +0.05 % as the step comes and reads +0.35 % one whole turn later.
    double left = -1, arrived = -1;
    bool wasBefore = false;
    for (qsizetype i = from; i < headlines.size(); ++i) {
        const double now = headlines[i].speed.chopped(2).toDouble();
        if (headlines[i].speed == QStringLiteral("listening…"))
            continue;
        if (std::abs(now - 0.05) < 0.01) {
            wasBefore = true;
            QCOMPARE(headlines[i].verdict, QStringLiteral("on speed (within ±0.1 %)"));
        } else if (wasBefore && left < 0) {
            left = headlines[i].inputSeconds;
        }
        if (left >= 0 && arrived < 0 && std::abs(now - 0.35) < 0.005)
            arrived = headlines[i].inputSeconds;
    }
    QVERIFY2(wasBefore && left > 0 && arrived > 0,
             qPrintable(QStringLiteral("%1 %2").arg(left).arg(arrived)));
    QVERIFY2(arrived - left <= kTurnSeconds + 0.25,
             qPrintable(QStringLiteral("%1 s after the step began").arg(arrived - left)));
    QCOMPARE(text("advice"), QStringLiteral("fast: turn the pitch down"));

    // A wider tolerance judges the same readings at once; nothing starts over.
    const double seconds = window->shown()->seconds;
    auto *tolerance = child<QDoubleSpinBox>("tolerance");
    tolerance->selectAll();
    QTest::keyClicks(tolerance, QStringLiteral("0.5"));
    QTest::keyClick(tolerance, Qt::Key_Enter);
    QCOMPARE(text("advice"), QStringLiteral("on speed (within ±0.5 %)"));
    QTest::qWait(500);
    QVERIFY(window->shown()->seconds > seconds);
}

void TestMeterWindowLive::closingTheWindowStopsListening()
{
    QTRY_VERIFY_WITH_TIMEOUT(listed(soundserver::kSource), 10000);
    if (child<QPushButton>("start")->text() != QLatin1String("&Stop"))
        QTest::mouseClick(child<QPushButton>("start"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(window->shown() && window->shown()->inputSeconds > 1, 10000);
    window->close();
    QTest::qWait(300); // what was on its way when it closed
    const double seconds = window->shown()->inputSeconds;
    QTest::qWait(1000);
    QCOMPARE(window->shown()->inputSeconds, seconds);
    QCOMPARE(child<QPushButton>("start")->text(), QStringLiteral("&Start"));
}

QTEST_MAIN(TestMeterWindowLive)
#include "tst_meterwindowlive.moc"
