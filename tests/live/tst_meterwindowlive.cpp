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
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// A 3150 Hz tone 0.1 % fast with a 4 Hz flutter of 0.1 % peak: by hand, a speed error of
// +0.1000 % and a weighted 2σ of 0.0997 % (0.1 × sin(0.95 × 90°), 0 dB at 4 Hz).
constexpr double kError = 0.1;
constexpr double kWeighted = 0.0997;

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
    void refreshesTenTimesASecond();
    void holdFreezesTheReadings();
    void resetStartsOver();
    void savesTheReadingsAsJson();
    void keepsTheReadingsWhenTheInputGoesAway();
    void closingTheWindowStopsListening();

private:
    template<typename T> T *child(const char *name) { return field<T>(window.get(), name); }
    QString text(const char *label) { return child<QLabel>(label)->text(); }
    bool measuring()
    {
        return window->shown() && window->shown()->status == meter::Status::Measuring;
    }

    QTemporaryDir dir;
    // The window starts from its own defaults, whatever an earlier run left remembered.
    PrivateSettings settings;
    std::unique_ptr<MeterWindow> window;
    std::unique_ptr<QProcess> player;
};

void TestMeterWindowLive::initTestCase()
{
    QVERIFY(dir.isValid());
    QTRY_VERIFY_WITH_TIMEOUT(listed(soundserver::kSource), 10000);
    Tone tone;
    tone.seconds = 60;
    tone.speedError = kError / 100;
    tone.modulations = {{4, 0.001}};
    const QString file = dir.filePath(QStringLiteral("tone.wav"));
    QVERIFY(writeWav(file.toStdString(), makeTone(tone), 48000));

    window = std::make_unique<MeterWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto *inputs = child<QComboBox>("inputs");
    const int line = inputs->findData(soundserver::kSource);
    QVERIFY(line >= 0);
    inputs->setCurrentIndex(line);
    QTest::mouseClick(child<QPushButton>("start"), Qt::LeftButton);
    QCOMPARE(child<QPushButton>("start")->text(), QStringLiteral("&Stop"));
    player = soundserver::play(file);
}

void TestMeterWindowLive::cleanupTestCase()
{
    if (player) {
        player->kill();
        player->waitForFinished();
    }
    window.reset();
    if (!listed(soundserver::kSource))
        QVERIFY(soundserver::restoreLineInput());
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
    // The big number is the speed over the last 0.15 s, which the 4 Hz flutter swings by up
    // to 0.1 % × sin(0.6π) / 0.6π = 0.05 % either way.
    const double now = text("speedError").section(QLatin1Char(' '), 0, 0).toDouble();
    QVERIFY2(std::abs(now - kError) < 0.06, qPrintable(text("speedError")));
    QCOMPARE(text("advice"), QStringLiteral("fast: turn the pitch down"));
    QVERIFY2(text("weighted2Sigma").startsWith(QStringLiteral("0.09")) ||
                 text("weighted2Sigma").startsWith(QStringLiteral("0.10")),
             qPrintable(text("weighted2Sigma")));
    QVERIFY(child<QPushButton>("saveReport")->isEnabled());
}

void TestMeterWindowLive::refreshesTenTimesASecond()
{
    QSignalSpy shown(window.get(), &MeterWindow::readingsShown);
    QTest::qWait(2000);
    QVERIFY2(shown.count() >= 20, qPrintable(QString::number(shown.count())));
}

void TestMeterWindowLive::holdFreezesTheReadings()
{
    QTest::mouseClick(child<QCheckBox>("hold"), Qt::LeftButton);
    QVERIFY(child<QCheckBox>("hold")->isChecked());
    QSignalSpy shown(window.get(), &MeterWindow::readingsShown);
    const double before = window->shown()->seconds;
    const QString rpm = text("rpm");
    QTest::qWait(1000);
    QCOMPARE(shown.count(), 0);
    QCOMPARE(text("rpm"), rpm);                       // the readings shown stay as they were ...
    QVERIFY(window->shown()->seconds > before + 0.5); // ... while the measuring goes on
    QTest::mouseClick(child<QCheckBox>("hold"), Qt::LeftButton);
    QTRY_VERIFY(shown.count() > 0);
}

void TestMeterWindowLive::resetStartsOver()
{
    const double before = window->shown()->seconds;
    QTest::mouseClick(child<QPushButton>("reset"), Qt::LeftButton);
    QCOMPARE(text("weighted2Sigma"), QStringLiteral("–"));
    QVERIFY(!child<QPushButton>("saveReport")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(window->shown() && window->shown()->inputSeconds > 0.5, 5000);
    QVERIFY2(window->shown()->inputSeconds < before,
             qPrintable(
                 QStringLiteral("%1 s after %2 s").arg(window->shown()->inputSeconds).arg(before)));
    QTRY_VERIFY_WITH_TIMEOUT(measuring(), 20000);
}

void TestMeterWindowLive::savesTheReadingsAsJson()
{
    const QString path = dir.filePath(QStringLiteral("live.json"));
    ModalScript script;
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
    QVERIFY(soundserver::removeLineInput());
    QTRY_COMPARE_WITH_TIMEOUT(text("message"), audio::vanishedText(soundserver::kSource), 10000);
    QCOMPARE(child<QPushButton>("start")->text(), QStringLiteral("&Start"));
    // The readings up to then stay, and nothing from elsewhere is added to them.
    const QString speed = text("speedError");
    const double seconds = window->shown()->inputSeconds;
    QTest::qWait(1000);
    QCOMPARE(text("speedError"), speed);
    QCOMPARE(window->shown()->inputSeconds, seconds);
    QVERIFY(window->shown()->status == meter::Status::Measuring);
    QVERIFY(std::abs(window->shown()->speedErrorPercent - kError) < 0.002);
    QVERIFY(soundserver::restoreLineInput());
}

void TestMeterWindowLive::closingTheWindowStopsListening()
{
    QTRY_VERIFY_WITH_TIMEOUT(listed(soundserver::kSource), 10000);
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
