#include "comboclick.h"
#include "dialogfields.h"
#include "filedialog.h"
#include "meterwindow.h"
#include "modalscript.h"
#include "plots/plotframe.h"
#include "privatesettings.h"
#include "reportkeys.h"
#include "runtool.h"
#include "soundwriter.h"
#include "tone.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <tuple>

namespace {

Tone toneOf(double hz, double errorPercent, double modHz = 0, double modPercent = 0)
{
    Tone tone;
    tone.hz = hz;
    tone.speedError = errorPercent / 100;
    if (modHz > 0)
        tone.modulations = {{modHz, modPercent / 100}};
    return tone;
}

} // namespace

// The meter's window driven headless, with recordings made in the test as its input.
class TestMeterWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void readsARecording_data();
    void readsARecording();
    void saysWhyThereIsNoReading_data();
    void saysWhyThereIsNoReading();
    void anotherToneReadsTheRecordingAgain();
    void showsTheLevelAndClipping_data();
    void showsTheLevelAndClipping();
    void savesTheReport_data();
    void savesTheReport();
    void refusesAReportOfUnknownKind();
    void remembersItsChoices();
    void leavesAForeignSettingsFileAlone();
    void nothingOfTheLastRecordingStays_data();
    void nothingOfTheLastRecordingStays();
    void closesWithoutWaitingForTheWorker_data();
    void closesWithoutWaitingForTheWorker();
    void listsTheSpectrumLines();
    void floatFilesShowNoNan_data();
    void floatFilesShowNoNan();

private:
    template<typename T> T *child(const char *name) { return field<T>(window.get(), name); }
    QString text(const char *label) { return child<QLabel>(label)->text(); }
    QString writeTone(Tone tone, double seconds, int rate = 48000);
    // Pixels drawn in the curves' colour, over the window's four plots.
    int curvePixels();
    // Opens the file through the window's Open recording… dialog and waits for its reading.
    bool openThroughTheDialog(const QString &path);

    // Shared by all tests of the run, so file names must not clash between them.
    QTemporaryDir dir;
    // Declared before the window so that it is destroyed after it, the same order that cleanup
    // keeps.
    std::unique_ptr<PrivateSettings> settings;
    std::unique_ptr<MeterWindow> window;
    // Counts the recordings written so far and numbers their names, which keeps rows and tests
    // from writing over each other's files.
    int files = 0;
};

// A failure here makes Qt Test skip the tests themselves, so they can rely on the directory being
// there.
void TestMeterWindow::initTestCase()
{
    QVERIFY(dir.isValid());
}

void TestMeterWindow::init()
{
    settings =
        std::make_unique<PrivateSettings>(); // no choice remembered by one test reaches the next
    // Made after the settings, because the window reads its remembered choices when it is
    // constructed.
    window = std::make_unique<MeterWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestMeterWindow::cleanup()
{
    // The window goes first: its choices are still to be written to the private settings when it
    // closes, so these must outlive it.
    window.reset();
    settings.reset();
}

QString TestMeterWindow::writeTone(Tone tone, double seconds, int rate)
{
    tone.rate = rate;
    tone.seconds = seconds;
    const QString path = dir.filePath(QStringLiteral("tone%1.wav").arg(++files));
    return writeWav(path.toStdString(), makeTone(tone), rate) ? path : QString();
}

int TestMeterWindow::curvePixels()
{
    int count = 0;
    for (const char *plot : {"stripChart", "speedChart", "spectrumPlot", "polarPlot"}) {
        const QImage image = child<QWidget>(plot)->grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y) == plots::kCurveColor ? 1 : 0;
    }
    return count;
}

// Returns a bool because QVERIFY works only in functions that return void; callers wrap the call
// in QVERIFY instead. False means the dialog didn't come as scripted, wasn't answered, or no
// reading was shown within 20 seconds.
bool TestMeterWindow::openThroughTheDialog(const QString &path)
{
    ModalScript script;
    bool answered = false;
    script.then<QFileDialog>([&](QFileDialog *dialog) {
        answered = answerFileDialog(dialog, path, QDialogButtonBox::Open);
    });
    // Set up before the click, so a reading shown before the wait below begins is counted too.
    QSignalSpy shown(window.get(), &MeterWindow::readingsShown);
    QTest::mouseClick(child<QPushButton>("openRecording"), Qt::LeftButton);
    if (!script.ranAsPlanned("opening a recording") || !answered)
        return false;
    return QTest::qWaitFor([&] { return shown.count() > 0; }, 20000);
}

void TestMeterWindow::readsARecording_data()
{
    QTest::addColumn<int>("toneChoice"); // 0: 3150, 1: 3000, 2: other
    QTest::addColumn<double>("toneHz");
    QTest::addColumn<int>("speedChoice"); // 0: 33⅓, 1: 45, 2: 78
    QTest::addColumn<double>("errorPercent");
    QTest::addColumn<double>("modHz");
    QTest::addColumn<double>("modPercent");
    QTest::addColumn<double>("weighted");  // worked by hand (PHYSICS.md)
    QTest::addColumn<double>("tolerance"); // of the weighted reading, relative
    QTest::addColumn<QString>("advice");
    // The mean over whole turns keeps what a modulation that is no multiple of once a turn
    // leaves over: up to 2a / (2π f T), 0.0008 % for 4 Hz at 0.1 % over 10 s.
    QTest::addColumn<double>("speedTolerance");
    QTest::newRow("3150 Hz, 4 Hz flutter, fast")
        << 0 << 3150.0 << 0 << 0.2 << 4.0 << 0.1 << 0.0997 << 0.02
        << QStringLiteral("fast: turn the pitch down") << 0.001;
    // Inside the ±0.1 % the window starts with.
    QTest::newRow("3150 Hz, 4 Hz flutter, within the tolerance")
        << 0 << 3150.0 << 0 << -0.05 << 4.0 << 0.1 << 0.0997 << 0.02
        << QStringLiteral("on speed (within ±0.1 %)") << 0.001;
    QTest::newRow("3000 Hz chosen, 20 Hz flutter, slow at 45")
        << 1 << 3000.0 << 1 << -0.123 << 20.0 << 0.1 << 0.0506 << 0.06
        << QStringLiteral("slow: turn the pitch up") << 0.0005;
    QTest::newRow("1000 Hz as other, 10 Hz flutter at 78")
        << 2 << 1000.0 << 2 << 0.5 << 10.0 << 0.05 << 0.0391 << 0.06
        << QStringLiteral("fast: turn the pitch down") << 0.0005;
}

void TestMeterWindow::readsARecording()
{
    QFETCH(int, toneChoice);
    QFETCH(double, toneHz);
    QFETCH(int, speedChoice);
    QFETCH(double, errorPercent);
    QFETCH(double, modHz);
    QFETCH(double, modPercent);
    QFETCH(double, weighted);
    QFETCH(double, tolerance);
    QFETCH(QString, advice);
    QFETCH(double, speedTolerance);
    child<QComboBox>("tone")->setCurrentIndex(toneChoice);
    if (toneChoice == 2) {
        auto *other = child<QDoubleSpinBox>("otherTone");
        QVERIFY(other->isEnabled());
        other->setValue(toneHz);
    }
    child<QComboBox>("platterSpeed")->setCurrentIndex(speedChoice);
    const double rpm = std::array{100.0 / 3, 45.0, 78.0}[std::size_t(speedChoice)];
    QCOMPARE(window->toneHz(), toneHz);
    QCOMPARE(window->rpm(), rpm);

    const QString file = writeTone(toneOf(toneHz, errorPercent, modHz, modPercent), 12);
    QVERIFY(openThroughTheDialog(file));
    QVERIFY(window->shown());
    const meter::Measurement m = *window->shown();
    QCOMPARE(m.status, meter::Status::Measuring);
    QVERIFY2(std::abs(m.speedErrorPercent - errorPercent) < speedTolerance,
             qPrintable(QString::number(m.speedErrorPercent, 'f', 5)));
    QVERIFY2(std::abs(m.weighted2Sigma - weighted) < tolerance * weighted,
             qPrintable(QString::number(m.weighted2Sigma, 'f', 5)));
    QVERIFY(std::abs(m.rpm - rpm * (1 + errorPercent / 100)) < 1e-3);
    // From a recording the big number is the mean over whole turns.
    QVERIFY2(text("speedError").endsWith(QStringLiteral(" %")) &&
                 std::abs(text("speedError").chopped(2).toDouble() - errorPercent) <
                     speedTolerance + 0.0005,
             qPrintable(text("speedError")));
    QCOMPARE(text("advice"), advice);
    QCOMPARE(text("weighted2Sigma"), QStringLiteral("%1 %").arg(m.weighted2Sigma, 0, 'f', 4));
    QCOMPARE(text("source"),
             QStringLiteral("Recording %1 at 48000 Hz").arg(QFileInfo(file).fileName()));
    QVERIFY(child<QPushButton>("saveReport")->isEnabled());
}

void TestMeterWindow::saysWhyThereIsNoReading_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message"); // how it starts
    // 10 % around 3150 Hz reaches from 2835 to 3465 Hz, so 1000 Hz lies well outside.
    QTest::newRow("a tone elsewhere")
        << "1000 Hz"
        << QStringLiteral("no tone near 3150 Hz (within 10 %): the strongest frequency is 1000");
    QTest::newRow("silence") << "silence" << QStringLiteral("no tone: the recording is silent");
    QTest::newRow("too short") << "3 s" << QStringLiteral("too short for a 2σ reading");
    // An empty message means that the wording is left to the reader; the test then asks only for
    // the file's name and a colon in front.
    QTest::newRow("not audio") << "text" << QString();
}

void TestMeterWindow::saysWhyThereIsNoReading()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QString file;
    if (kind == QLatin1String("1000 Hz")) {
        file = writeTone(toneOf(1000, 0), 8);
    } else if (kind == QLatin1String("silence")) {
        Tone quiet = toneOf(3150, 0);
        quiet.amplitude = 0;
        file = writeTone(quiet, 8);
    } else if (kind == QLatin1String("3 s")) {
        file = writeTone(toneOf(3150, 0), 3);
    } else {
        file = dir.filePath(QStringLiteral("notes.wav"));
        QFile notes(file);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("these are words, not sound\n");
    }
    QSignalSpy shown(window.get(), &MeterWindow::readingsShown);
    window->openRecording(file);
    QTRY_VERIFY_WITH_TIMEOUT(text("message").startsWith(message) &&
                                 !text("message").startsWith(QStringLiteral("Reading ")),
                             20000);
    if (message.isEmpty()) // the reader's own reason, after the file's name
        QVERIFY2(text("message").startsWith(file + QStringLiteral(": ")),
                 qPrintable(text("message")));
    QCOMPARE(text("weighted2Sigma"), QStringLiteral("–"));
    QCOMPARE(text("speedError"), QStringLiteral("–"));
    QVERIFY(!child<QPushButton>("saveReport")->isEnabled());
    QVERIFY(window->isVisible());
}

void TestMeterWindow::anotherToneReadsTheRecordingAgain()
{
    // A 3000 Hz record 0.25 % slow, measured as a 3150 Hz one, lies within its ±10 %: it reads
    // 2992.5 / 3150 − 1 = −5 %. Choosing 3000 Hz reads the recording again: −0.25 %.
    QVERIFY(openThroughTheDialog(writeTone(toneOf(3000, -0.25, 4, 0.1), 10)));
    QVERIFY(window->shown() && window->shown()->status == meter::Status::Measuring);
    QVERIFY2(std::abs(window->shown()->speedErrorPercent + 5) < 0.001,
             qPrintable(QString::number(window->shown()->speedErrorPercent)));
    QVERIFY(chooseItem(child<QComboBox>("tone"), 1));
    // Waits for the tone and not just for a status, because the first reading, also Measuring, may
    // still be on show while the recording is read again.
    QTRY_VERIFY_WITH_TIMEOUT(window->shown() && window->shown()->toneHz == 3000, 20000);
    QCOMPARE(window->shown()->status, meter::Status::Measuring);
    QVERIFY(std::abs(window->shown()->speedErrorPercent + 0.25) < 0.001);
    QCOMPARE(text("speedError"), QStringLiteral("-0.250 %"));
}

void TestMeterWindow::showsTheLevelAndClipping_data()
{
    QTest::addColumn<double>("amplitude");
    QTest::addColumn<QString>("level");
    QTest::addColumn<bool>("clipped");
    QTest::newRow("half scale") << 0.5 << "-6.0 dBFS" << false;
    QTest::newRow("a tenth") << 0.1 << "-20.0 dBFS" << false;
    // A clean sine whose peaks reach full scale has no flat tops: it is not clipped.
    QTest::newRow("full scale, clean") << 0.9995 << "-0.0 dBFS" << false;
    // Driven 20 % past full scale and cut off there, as a converter does.
    QTest::newRow("clipped") << 1.2 << "0.0 dBFS" << true;
}

void TestMeterWindow::showsTheLevelAndClipping()
{
    QFETCH(double, amplitude);
    QFETCH(QString, level);
    QFETCH(bool, clipped);
    Tone tone = toneOf(3150, 0, 4, 0.1);
    tone.amplitude = amplitude;
    tone.seconds = 8;
    std::vector<float> samples = makeTone(tone);
    for (float &s : samples)
        s = std::clamp(s, -1.f, 1.f);
    const QString path = dir.filePath(QStringLiteral("level%1.wav").arg(++files));
    QVERIFY(writeWav(path.toStdString(), samples, 48000));
    QVERIFY(openThroughTheDialog(path));
    QCOMPARE(child<QProgressBar>("level")->text(), level);
    QCOMPARE(child<QLabel>("clipping")->text().isEmpty(), !clipped);
    if (clipped) { // the engine's warning goes with the readings
        QVERIFY2(text("message").startsWith(QStringLiteral("the recording is clipped")),
                 qPrintable(text("message")));
        QVERIFY(window->shown()->warnings.clipped);
    }
}

void TestMeterWindow::savesTheReport_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("PNG") << "report.png";
    QTest::newRow("PDF") << "report.pdf";
    QTest::newRow("CSV") << "deviation.csv";
    QTest::newRow("JSON") << "readings.json";
}

void TestMeterWindow::savesTheReport()
{
    QFETCH(QString, name);
    // 0.2 % fast with a 5 Hz flutter of 0.1 % peak (nine times a turn at 33⅓, so whole
    // turns cancel it), 12 s.
    QVERIFY(openThroughTheDialog(writeTone(toneOf(3150, 0.2, 5, 0.1), 12)));
    QVERIFY(window->shown() && window->shown()->status == meter::Status::Measuring);
    const QString path = dir.filePath(name);
    ModalScript script;
    bool answered = false;
    script.then<QFileDialog>([&](QFileDialog *dialog) {
        answered = answerFileDialog(dialog, path, QDialogButtonBox::Save);
    });
    QTest::mouseClick(child<QPushButton>("saveReport"), Qt::LeftButton);
    QVERIFY(script.ranAsPlanned("saving the report"));
    QVERIFY(answered);
    QCOMPARE(text("message"), QStringLiteral("Report saved to %1").arg(path));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral(".tmp")),
             QStringList());

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    if (name.endsWith(QLatin1String(".png"))) {
        const QImage image = QImage::fromData(bytes, "PNG");
        QCOMPARE(image.size(), QSize(1200, 1500));
        int curve = 0; // the plots' curves are drawn in their own colour
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                curve += image.pixelColor(x, y) == plots::kCurveColor ? 1 : 0;
        QVERIFY2(curve > 500, qPrintable(QString::number(curve)));
    } else if (name.endsWith(QLatin1String(".pdf"))) {
        QVERIFY(bytes.startsWith("%PDF-"));
        const ProcessRun text = runProgram(QStringLiteral(PDFTOTEXT), {path, QStringLiteral("-")});
        QVERIFY2(text, qPrintable(text.err));
        const QString report = QString::fromUtf8(text.out);
        QVERIFY2(report.contains(
                     QStringLiteral("% fast (33.400 rpm, nominal 33.33): turn the pitch down")),
                 qPrintable(report));
        QVERIFY(report.contains(QStringLiteral("Deviation spectrum")));
    } else if (name.endsWith(QLatin1String(".csv"))) {
        const QList<QByteArray> rows = bytes.trimmed().split('\n');
        QCOMPARE(rows.first(), QByteArray("seconds,deviationPercent"));
        QCOMPARE(rows.size() - 1, qsizetype(window->shown()->history.size()));
        // Over its last 5 s the flutter swings the deviation by its 0.1 % peak either way.
        double high = 0, low = 0, lastSecond = -1;
        const qsizetype lastFive = rows.size() - qsizetype(5 * window->shown()->historyRateHz);
        for (qsizetype i = 1; i < rows.size(); ++i) {
            const QList<QByteArray> cells = rows[i].split(',');
            QCOMPARE(cells.size(), 2);
            QVERIFY(cells[0].toDouble() > lastSecond);
            lastSecond = cells[0].toDouble();
            if (i < lastFive)
                continue;
            high = std::max(high, cells[1].toDouble());
            low = std::min(low, cells[1].toDouble());
        }
        QVERIFY2(std::abs(high - 0.1) < 0.01 && std::abs(low + 0.1) < 0.01,
                 qPrintable(QStringLiteral("%1 to %2").arg(low).arg(high)));
    } else {
        const QJsonObject json = QJsonDocument::fromJson(bytes).object();
        QCOMPARE(json.keys(), kMeterReportKeys);
        QVERIFY2(std::abs(json.value("speedErrorPercent").toDouble() - 0.2) < 0.0005,
                 qPrintable(QString::number(json.value("speedErrorPercent").toDouble())));
        QVERIFY(std::abs(json.value("carrierHz").toDouble() - 3150 * 1.002) < 0.02);
        const double weighted =
            json.value("wowFlutter").toObject().value("weighted2Sigma").toDouble();
        // 5 Hz lies between 4 Hz (0 dB) and 6.3 Hz (−0.9 dB) of the weighting.
        QVERIFY2(weighted > 0.0997 * 0.89 && weighted < 0.0997 * 1.02,
                 qPrintable(QString::number(weighted)));
    }
}

// Two dialogs follow from one click: the file dialog takes the .txt name, then a message box turns
// it down. The script has to name them in that order.
void TestMeterWindow::refusesAReportOfUnknownKind()
{
    QVERIFY(openThroughTheDialog(writeTone(toneOf(3150, 0, 4, 0.1), 8)));
    const QString path = dir.filePath(QStringLiteral("report.txt"));
    ModalScript script;
    QString said;
    script.then<QFileDialog>(
        [&](QFileDialog *dialog) { answerFileDialog(dialog, path, QDialogButtonBox::Save); });
    script.thenMessageBox(&said);
    QTest::mouseClick(child<QPushButton>("saveReport"), Qt::LeftButton);
    QVERIFY(script.ranAsPlanned("saving a .txt report"));
    QCOMPARE(said, QStringLiteral("report.txt is neither .png, .pdf, .csv nor .json: the report's "
                                  "kind is told by the name's ending."));
    // The refusal comes before anything is written under the chosen name.
    QVERIFY(!QFile::exists(path));
    QVERIFY(window->isVisible());
}

// The nominal tone and speed and the chart's span come back at the next opening.
void TestMeterWindow::remembersItsChoices()
{
    QVERIFY(chooseItem(child<QComboBox>("tone"), 1));         // 3000 Hz
    QVERIFY(chooseItem(child<QComboBox>("platterSpeed"), 3)); // other
    auto *other = child<QDoubleSpinBox>("otherSpeed");
    other->selectAll();
    QTest::keyClicks(other, QStringLiteral("22.5"));
    QTest::keyClick(other, Qt::Key_Enter);
    QVERIFY(chooseItem(child<QComboBox>("span"), 3)); // last 60 s
    auto *tolerance = child<QDoubleSpinBox>("tolerance");
    QCOMPARE(tolerance->value(), 0.1); // the first time
    tolerance->selectAll();
    QTest::keyClicks(tolerance, QStringLiteral("0.25"));
    QTest::keyClick(tolerance, Qt::Key_Enter);
    window.reset();

    window = std::make_unique<MeterWindow>();
    QCOMPARE(window->toneHz(), 3000.0);
    QCOMPARE(window->rpm(), 22.5);
    QVERIFY(child<QDoubleSpinBox>("otherSpeed")->isEnabled());
    QCOMPARE(child<QComboBox>("span")->currentData().toInt(), 60);
    QCOMPARE(window->tolerancePercent(), 0.25);
}

// A settings file that is not one of ours gives the usual start and is never written over.
void TestMeterWindow::leavesAForeignSettingsFileAlone()
{
    // The window made by init must be gone first, or its closing could write to the file laid down
    // here.
    window.reset();
    // The settings directory may not exist yet, and opening a file for writing doesn't create it.
    QDir().mkpath(QFileInfo(settings->file()).path());
    static const char bytes[] = "\x89PNG\r\n\x1a\n\0\0\0binary";
    // The length is given because the bytes contain zeros, at which a plain C string would end;
    // the −1 drops the terminator added by the compiler.
    const QByteArray foreign(bytes, sizeof bytes - 1);
    {
        // The inner block closes the file, and so flushes it, before the new window looks at it.
        QFile file(settings->file());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(foreign);
    }
    window = std::make_unique<MeterWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCOMPARE(window->toneHz(), 3150.0);
    QCOMPARE(window->rpm(), 100.0 / 3);
    // Changes a choice so that there is something to save, then closes the window; the file must
    // still hold the same bytes.
    QVERIFY(chooseItem(child<QComboBox>("tone"), 1));
    window.reset();
    QFile file(settings->file());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), foreign);
}

void TestMeterWindow::nothingOfTheLastRecordingStays_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message"); // how it starts; empty: the reader's own words
    QTest::newRow("not a sound file") << "text" << QString();
    QTest::newRow("no tone there")
        << "1000 Hz" << QStringLiteral("no tone near 3150 Hz (within 10 %)");
    QTest::newRow("a pipe") << "pipe" << QStringLiteral("pipe is a pipe, not a recording");
    QTest::newRow("a device") << "device" << QStringLiteral("zero is a device, not a recording");
    QTest::newRow("a folder") << "folder" << QStringLiteral("folder is a folder, not a recording");
}

// A good recording, then one that gives no reading: nothing of the first stays on show.
void TestMeterWindow::nothingOfTheLastRecordingStays()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QVERIFY(openThroughTheDialog(writeTone(toneOf(3150, 0.2, 100.0 / 3 / 60, 0.05), 12)));
    QVERIFY(curvePixels() > 200);
    QVERIFY(!text("spectrumLines").isEmpty());

    QString bad;
    if (kind == QLatin1String("text")) {
        bad = dir.filePath(QStringLiteral("notes%1.wav").arg(++files));
        QFile notes(bad);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("these are words, not sound\n");
    } else if (kind == QLatin1String("1000 Hz")) {
        bad = writeTone(toneOf(1000, 0), 8);
    } else if (kind == QLatin1String("pipe")) {
        bad = dir.filePath(QStringLiteral("pipe"));
        QVERIFY(QFile::exists(bad) || ::mkfifo(QFile::encodeName(bad).constData(), 0600) == 0);
    } else if (kind == QLatin1String("device")) {
        bad = QStringLiteral("/dev/zero"); // were it read, it would never end
    } else {
        bad = dir.filePath(QStringLiteral("folder"));
        QVERIFY(QDir().mkpath(bad));
    }
    // A dialog opens a folder it is given, and its name completer, reading the folder of a
    // pipe, keeps its list open over the dialog's buttons: those are opened as the window's
    // own slot opens them once its dialog is answered.
    if (kind == QLatin1String("folder") || kind == QLatin1String("pipe") ||
        kind == QLatin1String("device")) {
        window->openRecording(bad);
    } else {
        ModalScript script;
        bool answered = false;
        script.then<QFileDialog>([&](QFileDialog *dialog) {
            answered = answerFileDialog(dialog, bad, QDialogButtonBox::Open);
        });
        QTest::mouseClick(child<QPushButton>("openRecording"), Qt::LeftButton);
        QVERIFY(script.ranAsPlanned("opening what is no recording") && answered);
    }
    if (message.isEmpty())
        message = bad + QStringLiteral(": ");
    QTRY_VERIFY2_WITH_TIMEOUT(text("message").startsWith(message), qPrintable(text("message")),
                              20000);
    QVERIFY(!window->shown() || window->shown()->status != meter::Status::Measuring);
    QCOMPARE(curvePixels(), 0);
    for (const char *label : {"speedError", "advice", "rpm", "weighted2Sigma", "drift"})
        QCOMPARE(text(label), QStringLiteral("–"));
    QCOMPARE(text("spectrumLines"), QString());
    QVERIFY(!child<QPushButton>("saveReport")->isEnabled());
    QVERIFY(child<QPushButton>("openRecording")->isEnabled()); // nothing is being read
    QVERIFY(window->isVisible());
}

void TestMeterWindow::closesWithoutWaitingForTheWorker_data()
{
    QTest::addColumn<bool>("pipe");
    QTest::newRow("a long recording, mid-read") << false;
    QTest::newRow("a pipe with no writer") << true;
}

// The window closes at once whatever its worker is reading, and nothing goes on being read.
void TestMeterWindow::closesWithoutWaitingForTheWorker()
{
    QFETCH(bool, pipe);
    QString path;
    if (pipe) {
        path = dir.filePath(QStringLiteral("silent-pipe"));
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else {
        // Twenty minutes at 8 kHz: several seconds of reading.
        Tone tone = toneOf(1000, 0.1);
        child<QComboBox>("tone")->setCurrentIndex(2);
        child<QDoubleSpinBox>("otherTone")->setValue(1000);
        path = writeTone(tone, 1200, 8000);
    }
    QSignalSpy shown(window.get(), &MeterWindow::readingsShown);
    window->openRecording(path);
    if (!pipe) // under way: its share read so far is on show
        QTRY_VERIFY_WITH_TIMEOUT(text("message").contains(QStringLiteral(" %")), 10000);
    window->close();
    QTest::qWait(300); // what was on its way when it closed
    const QString said = text("message");
    QTest::qWait(500);
    QCOMPARE(text("message"), said); // no more of the recording was read ...
    QCOMPARE(shown.count(), 0);      // ... nor measured
    QElapsedTimer clock;
    clock.start();
    window.reset();
    // The worker is waited for at most 100 ms; the rest is the window's own teardown.
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    if (pipe)
        QFile::remove(path);
}

void TestMeterWindow::listsTheSpectrumLines()
{
    // At 33⅓ rpm: 0.05 % of wow once a turn (0.5556 Hz) and 0.02 % of flutter at 4 Hz.
    Tone tone = toneOf(3150, 0.1);
    tone.modulations = {{100.0 / 3 / 60, 0.0005}, {4, 0.0002}};
    QVERIFY(openThroughTheDialog(writeTone(tone, 30)));
    const QString lines = text("spectrumLines");
    static const QRegularExpression line(
        QStringLiteral("([0-9.]+) Hz: ([0-9.]+) %( \\(([^)]+)\\))?"));
    std::vector<std::tuple<double, double, QString>> found;
    for (auto it = line.globalMatch(lines); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        found.emplace_back(match.captured(1).toDouble(), match.captured(2).toDouble(),
                           match.captured(4));
    }
    QVERIFY2(found.size() >= 2, qPrintable(lines));
    QVERIFY2(std::abs(std::get<0>(found[0]) - 0.556) < 0.002 &&
                 std::abs(std::get<1>(found[0]) - 0.05) < 0.001 &&
                 std::get<2>(found[0]) == QLatin1String("once a turn"),
             qPrintable(lines));
    QVERIFY2(std::abs(std::get<0>(found[1]) - 4) < 0.01 &&
                 std::abs(std::get<1>(found[1]) - 0.02) < 0.001,
             qPrintable(lines));
}

void TestMeterWindow::floatFilesShowNoNan_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<float>("value"); // the sample 3 s into 12 s of tone, or every sample
    QTest::addColumn<bool>("everywhere");
    QTest::addColumn<QString>("message"); // how it starts
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    const QString once = QStringLiteral("1 sample, 3.000 s into the recording, is not a number");
    // The words for a lone 3e38 are the meter's segments' to choose; here only no "nan".
    for (const auto &[bits, format] : {std::pair{32, SF_FORMAT_FLOAT}, {64, SF_FORMAT_DOUBLE}}) {
        const int wav = SF_FORMAT_WAV | format;
        QTest::addRow("NaN, %d-bit", bits) << wav << nan << false << once;
        QTest::addRow("+Inf, %d-bit", bits) << wav << inf << false << once;
        QTest::addRow("-Inf, %d-bit", bits) << wav << -inf << false << once;
        QTest::addRow("3e38, %d-bit", bits) << wav << 3e38f << false << QString();
        QTest::addRow("all NaN, %d-bit", bits)
            << wav << nan << true
            << QStringLiteral("no tone: the samples are not numbers (NaN or infinite)");
    }
}

// A damaged float file opened as a user opens one, twice over: no readout says "nan" or
// "inf", the window says what the samples are and stays open.
void TestMeterWindow::floatFilesShowNoNan()
{
    QFETCH(int, format);
    QFETCH(float, value);
    QFETCH(bool, everywhere);
    QFETCH(QString, message);
    Tone tone = toneOf(3150, 0.1);
    tone.seconds = 12;
    std::vector<float> samples = makeTone(tone);
    if (everywhere)
        samples.assign(48000, value);
    else
        samples[3 * 48000] = value;
    const QString path = dir.filePath(QStringLiteral("float%1.wav").arg(++files));
    QVERIFY(writeSound(path.toStdString(), format, 48000, {samples}));
    static const QRegularExpression nonNumber(QStringLiteral("\\b(nan|inf)\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    for (int time = 0; time < 2; ++time) {
        window->activateWindow(); // back from the last dialog, as a user's click brings it
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        ModalScript script;
        bool answered = false;
        script.then<QFileDialog>([&](QFileDialog *dialog) {
            answered = answerFileDialog(dialog, path, QDialogButtonBox::Open);
        });
        QTest::mouseClick(child<QPushButton>("openRecording"), Qt::LeftButton);
        QVERIFY(script.ranAsPlanned("opening a recording") && answered);
        QTRY_VERIFY_WITH_TIMEOUT(!text("message").startsWith(QStringLiteral("Reading ")) &&
                                     text("source").contains(QFileInfo(path).fileName()),
                                 20000);
        QVERIFY2(text("message").contains(message), qPrintable(text("message")));
        for (const QLabel *label : window->findChildren<QLabel *>()) {
            const QString shown =
                QString(label->text()).remove(QStringLiteral("(NaN or infinite)"));
            QVERIFY2(!nonNumber.match(shown).hasMatch(), qPrintable(label->text()));
        }
        if (!message.isEmpty()) { // a reading with its warning, or none
            QCOMPARE(child<QPushButton>("saveReport")->isEnabled(), !everywhere);
            QCOMPARE(text("speedError"),
                     everywhere ? QStringLiteral("–") : QStringLiteral("+0.100 %"));
        }
        QVERIFY(window->isVisible());
    }
}

// Supplies main with the application object that widgets need. The moc include after it is
// required because the class with Q_OBJECT is defined in a source file.
QTEST_MAIN(TestMeterWindow)
#include "tst_meterwindow.moc"
