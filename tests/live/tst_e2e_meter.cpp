#include "identity.h"
#include "plots/plotframe.h"
#include "soundserver.h"
#include "soundwriter.h"
#include "tone.h"
#include "xsession.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kTitle = QStringLiteral("Ringlume v" RINGLUME_VERSION "  (https://ringlume.org)");
const QString kMeterTitle = QStringLiteral("Speed and flutter meter");
const int scale = std::max(1, qEnvironmentVariableIntValue("RINGLUME_E2E_SCALE"));

// A 3150 Hz tone 0.1 % fast with a 4 Hz flutter of 0.1 % peak: +0.1 % and 0.0997 % weighted
// 2σ by hand.
constexpr double kError = 0.1;
constexpr double kWeighted = 0.0997;

// The plots' curves: how many of their pixels, and where.
struct Curves
{
    int count = 0;
    QRect box;
};

Curves curvesIn(const QImage &image)
{
    // Read straight from the rows: the reset must be seen before the plots fill again, so
    // each look at a large screenshot has to be quick, under a sanitizer too.
    const QImage shot = image.convertToFormat(QImage::Format_RGB32);
    Curves c;
    const QRgb want = plots::kCurveColor.rgb();
    int left = shot.width(), right = -1, top = shot.height(), bottom = -1;
    for (int y = 0; y < shot.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb got = row[x];
            if (std::abs(qRed(got) - qRed(want)) + std::abs(qGreen(got) - qGreen(want)) +
                    std::abs(qBlue(got) - qBlue(want)) >=
                40)
                continue;
            ++c.count;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right >= 0)
        c.box = QRect(QPoint(left, top), QPoint(right, bottom));
    return c;
}

} // namespace

// The real program in a real X server, its meter window reading the test sound server's
// line input while a tone plays into it, driven from the keyboard as a user does.
class TestMeterEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void opensFromTheToolsMenu();
    void readingsShowAndUpdate();
    void holdFreezesAndResetStartsOver();
    void savesAReport();

private:
    QImage shot(const QString &name);

    QTemporaryDir dir;
    QProcess program;
    xsession::Window main;
    xsession::Window meter;
    std::unique_ptr<QProcess> player;
};

void TestMeterEndToEnd::initTestCase()
{
    QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "needs an X server");
    QVERIFY(dir.isValid());
    QDir().mkpath(QStringLiteral(SHOT_DIR));
    Tone tone;
    tone.seconds = 90;
    tone.speedError = kError / 100;
    tone.modulations = {{4, 0.001}};
    const QString file = dir.filePath(QStringLiteral("tone.wav"));
    QVERIFY(writeWav(file.toStdString(), makeTone(tone), 48000));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (scale != 1)
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(RINGLUME_BINARY), {});
    QVERIFY(program.waitForStarted());
    main = xsession::findWindow(kTitle);
    QVERIFY(main.id != 0);
    player = soundserver::play(file);
}

void TestMeterEndToEnd::cleanupTestCase()
{
    if (player) {
        player->kill();
        player->waitForFinished();
    }
    if (meter.id)
        QVERIFY(xsession::closeWindow(meter.id));
    QVERIFY(xsession::closeWindow(main.id));
    if (!program.waitForFinished(10000)) {
        program.kill();
        QFAIL("the program did not end when its window was closed");
    }
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

QImage TestMeterEndToEnd::shot(const QString &name)
{
    return xsession::screenshot(QStringLiteral(SHOT_DIR "/meter-%1-x%2.png").arg(name).arg(scale))
        .copy(meter.client);
}

void TestMeterEndToEnd::opensFromTheToolsMenu()
{
    // "Tools", the fourth title of the menu bar, then its underlined letter.
    const int bar = main.client.height() / scale - 529;
    QVERIFY(xsession::click(main.client.topLeft() + QPoint(147, bar / 2) * scale));
    QTest::qWait(600);
    QVERIFY(xsession::key(QStringLiteral("f")));
    meter = xsession::findWindow(kMeterTitle);
    QVERIFY2(meter.id != 0, "the meter window did not open");
    QCOMPARE(meter.client.size(), QSize(980, 760) * scale);
    // The main window stays: the meter's window is not modal.
    QCOMPARE(xsession::findWindow(kTitle, 2000).id, main.id);
}

void TestMeterEndToEnd::readingsShowAndUpdate()
{
    // The line input is the only one, chosen already: Start.
    QTest::qWait(500);
    QVERIFY(xsession::key(QStringLiteral("alt+s")));
    // About a second before samples come, then the plots fill.
    QVERIFY(QTest::qWaitFor(
        [&] { return curvesIn(shot(QStringLiteral("starting"))).count > 400 * scale * scale; },
        20000));
    QTest::qWait(8000); // past the 5 s that 2σ needs
    const QImage first = shot(QStringLiteral("reading"));
    QTest::qWait(500);
    const QImage second = shot(QStringLiteral("reading-later"));
    const Curves curves = curvesIn(second);
    QVERIFY(curves.count > 1000 * scale * scale);
    // The strip chart moves on between two looks half a second apart.
    QVERIFY(first.copy(curves.box) != second.copy(curves.box));
}

void TestMeterEndToEnd::holdFreezesAndResetStartsOver()
{
    QVERIFY(xsession::key(QStringLiteral("alt+h")));
    QTest::qWait(400);
    const QImage held = shot(QStringLiteral("held"));
    const QRect plots = curvesIn(held).box;
    QTest::qWait(1000);
    QCOMPARE(shot(QStringLiteral("held-later")).copy(plots), held.copy(plots));
    QVERIFY(xsession::key(QStringLiteral("alt+h")));
    QVERIFY(QTest::qWaitFor(
        [&] { return shot(QStringLiteral("released")).copy(plots) != held.copy(plots); }, 5000));

    // Reset empties the plots; they fill again as the tone goes on.
    const int before = curvesIn(shot(QStringLiteral("before-reset"))).count;
    QVERIFY(xsession::key(QStringLiteral("alt+e")));
    QVERIFY(QTest::qWaitFor(
        [&] { return curvesIn(shot(QStringLiteral("reset"))).count < before / 4; }, 3000));
    QVERIFY(QTest::qWaitFor(
        [&] { return curvesIn(shot(QStringLiteral("after-reset"))).count > before / 2; }, 20000));
}

void TestMeterEndToEnd::savesAReport()
{
    QTest::qWait(8000); // a full 2σ reading again after the reset
    shot(QStringLiteral("before-save"));
    const QString path = dir.filePath(QStringLiteral("live.json"));
    QVERIFY(xsession::key(QStringLiteral("alt+p")));
    const xsession::Window dialog = xsession::findWindow(QStringLiteral("Save report"));
    QVERIFY2(dialog.id != 0, "no save dialog");
    QTest::qWait(500);
    xsession::screenshot(QStringLiteral(SHOT_DIR "/meter-save-dialog-x%1.png").arg(scale));
    QVERIFY(xsession::type(path));
    QVERIFY(xsession::key(QStringLiteral("Return")));
    QVERIFY(QTest::qWaitFor([&] { return QFile::exists(path); }, 10000));
    shot(QStringLiteral("saved"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    QCOMPARE(json.value("file").toString(), soundserver::kSource);
    const double speed = json.value("speedErrorPercent").toDouble();
    QVERIFY2(std::abs(speed - kError) < 0.002, qPrintable(QString::number(speed)));
    const double weighted = json.value("wowFlutter").toObject().value("weighted2Sigma").toDouble();
    QVERIFY2(std::abs(weighted - kWeighted) < 0.1 * kWeighted,
             qPrintable(QString::number(weighted)));
}

QTEST_MAIN(TestMeterEndToEnd)
#include "tst_e2e_meter.moc"
