#include "identity.h"
#include "ringprobe.h"
#include "xsession.h"

#include <QDir>
#include <QProcess>
#include <QTest>
#include <cmath>

namespace {

const QString kTitle = QStringLiteral("Ringlume v" RINGLUME_VERSION "  (https://ringlume.org)");
constexpr int kPanelHeight = 57;
constexpr double kRingRadius[] = {212, 182, 152}; // mid-band at 96 dpi, rings 0 to 2

// The run under test: 1, or 2 for a high-resolution screen under Qt's scaling. Lengths
// below are in the window's own pixels; the screen has `scale` times as many.
const int scale = std::max(1, qEnvironmentVariableIntValue("RINGLUME_E2E_SCALE"));

} // namespace

// The real program in a real X server, driven and read from outside, as a user sees it.
class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void startUpShowsThe45RpmDisc();
    void dualRingOptionAddsASecondRing();
    void mainsChangeFromTheKeyboard();
    void lampFromTheMenuBar();
    void speedCheckRingsFromTheDiscMenu();
    void simulatorFromTheToolsMenu();
    void drawnAtTheScreensOwnPixels();

private:
    // Screenshot of the drawing area, saved for a person to look at.
    QImage paintBox(const QString &name);
    QList<int> wedgeCounts(const QImage &box, int rings) const;
    bool waitForWedges(const QString &name, const QList<int> &expected);

    QProcess program;
    xsession::Window window;
    QRect client;
    // The form's client area below the menu bar, in window pixels.
    QPoint form;
};

void TestEndToEnd::initTestCase()
{
    QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "needs an X server");
    QDir().mkpath(QStringLiteral(SHOT_DIR));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (scale != 1)
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(RINGLUME_BINARY), {});
    QVERIFY(program.waitForStarted());
    window = xsession::findWindow(kTitle);
    client = window.client;
    // The menu bar sits above the form's 473 x 529 client area, and the window grows by it.
    const int bar = client.height() / scale - 529;
    QVERIFY2(bar > 10 && bar < 60, qPrintable(QStringLiteral("menu bar %1 high").arg(bar)));
    QCOMPARE(client.size(), QSize(473, 529 + bar) * scale);
    form = QPoint(0, bar);
}

void TestEndToEnd::cleanupTestCase()
{
    // Closing the window ends the program, cleanly (a sanitizer build checks for leaks then).
    QVERIFY(xsession::closeWindow(window.id));
    if (!program.waitForFinished(10000)) {
        program.kill();
        QFAIL("the program did not end when its window was closed");
    }
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

QImage TestEndToEnd::paintBox(const QString &name)
{
    const QImage screen =
        xsession::screenshot(QStringLiteral(SHOT_DIR "/%1-x%2.png").arg(name).arg(scale));
    if (screen.isNull())
        return {};
    const QPoint box = client.topLeft() + (form + QPoint(0, kPanelHeight)) * scale;
    return screen.copy(box.x(), box.y(), 473 * scale, 472 * scale);
}

QList<int> TestEndToEnd::wedgeCounts(const QImage &box, int rings) const
{
    QList<int> counts;
    for (int ring = 0; ring < rings; ++ring)
        counts.append(int(
            ringprobe::darkRuns(box, QPointF(236, 236) * scale, kRingRadius[ring] * scale).size()));
    return counts;
}

// The X server draws asynchronously: give it a moment before reading the screen.
bool TestEndToEnd::waitForWedges(const QString &name, const QList<int> &expected)
{
    return QTest::qWaitFor([&] { return wedgeCounts(paintBox(name), 3) == expected; }, 10000);
}

void TestEndToEnd::startUpShowsThe45RpmDisc()
{
    QVERIFY(waitForWedges(QStringLiteral("startup"), {131, 0, 0}));
    const QImage box = paintBox(QStringLiteral("startup"));
    const ringprobe::Gap gap = ringprobe::widestGap(
        ringprobe::darkRuns(box, QPointF(236, 236) * scale, kRingRadius[0] * scale));
    QVERIFY(gap.from > 345 && gap.from + gap.width > 360);

    const int s = scale;
    // Rim: the disc touches the left and right edges of the area on the middle row.
    QVERIFY(ringprobe::firstDark(box, 236 * s, 0, 1) <= s - 1);
    QVERIFY(std::abs(ringprobe::firstDark(box, 236 * s, 472 * s, -1) - (472 * s - 1)) <= s - 1);
    // The title stands above the middle, the spindle circle at it, nothing below.
    bool title = false;
    for (int y = (236 - 50) * s; y < (236 - 25) * s; ++y)
        title = title || ringprobe::darkInRow(box, y, 150 * s, 322 * s);
    QVERIFY(title);
    QVERIFY(std::abs(ringprobe::firstDark(box, 236 * s, 150 * s, 1) - 222 * s) <= s - 1);
    for (int y = (236 + 20) * s; y < (236 + 80) * s; ++y)
        QVERIFY(!ringprobe::darkInRow(box, y, 100 * s, 372 * s));
}

void TestEndToEnd::dualRingOptionAddsASecondRing()
{
    // The check box sits at (8, 32) in the form; click its box.
    QVERIFY(xsession::click(client.topLeft() + (form + QPoint(16, 41)) * scale));
    QVERIFY(waitForWedges(QStringLiteral("dual"), {133, 134, 0}));
    const QImage box = paintBox(QStringLiteral("dual"));
    bool speeds = false;
    for (int y = (236 + 30) * scale; y < (236 + 70) * scale; ++y)
        speeds = speeds || ringprobe::darkInRow(box, y, 120 * scale, 352 * scale);
    QVERIFY(speeds);
}

void TestEndToEnd::mainsChangeFromTheKeyboard()
{
    // Open the mains list with a click, move down to "60 Hz" and take it with Return.
    QVERIFY(xsession::click(client.topLeft() + (form + QPoint(251 + 30, 8 + 10)) * scale));
    QTest::qWait(600);
    QVERIFY(xsession::key(QStringLiteral("Down")));
    QVERIFY(xsession::key(QStringLiteral("Return")));
    // 45 rpm on 60 Hz is exact: one ring of 160, even with the dual-ring option on.
    QVERIFY(waitForWedges(QStringLiteral("60hz"), {160, 0, 0}));
}

// The lamp from the menu bar, by mouse and by keyboard, as a user picks it.
void TestEndToEnd::lampFromTheMenuBar()
{
    // Alt+L opens the Lamp menu on its first item; one down is the LED lamp. 45 rpm under
    // 60 flashes a second is exact: one ring of 80, even with the dual-ring option on.
    QVERIFY(xsession::key(QStringLiteral("alt+l")));
    QTest::qWait(600);
    QVERIFY(xsession::key(QStringLiteral("Down")));
    QVERIFY(xsession::key(QStringLiteral("Return")));
    QVERIFY(waitForWedges(QStringLiteral("led"), {80, 0, 0}));

    // A click on "Lamp" (the second title of the bar) and on its first item, the mains
    // lamp, brings the 160 bands back.
    QVERIFY(xsession::click(client.topLeft() + QPoint(55, form.y() / 2) * scale));
    QTest::qWait(600);
    QVERIFY(xsession::key(QStringLiteral("Down")));
    QVERIFY(xsession::key(QStringLiteral("Return")));
    QVERIFY(waitForWedges(QStringLiteral("mainslamp"), {160, 0, 0}));
}

// Speed-check rings typed into their dialog, opened from the Disc menu by its underlined
// letters, are drawn in place of the speed's own rings.
void TestEndToEnd::speedCheckRingsFromTheDiscMenu()
{
    QVERIFY(xsession::key(QStringLiteral("alt+d")));
    QTest::qWait(600);
    QVERIFY(xsession::key(QStringLiteral("c")));
    const xsession::Window dialog = xsession::findWindow(QStringLiteral("Speed-check rings"));
    QVERIFY2(dialog.id != 0, "the speed-check rings dialog did not open");
    // The list has the keyboard: typing over it turns the rings on; Return is OK.
    QVERIFY(xsession::key(QStringLiteral("ctrl+a")));
    QVERIFY(xsession::type(QStringLiteral("-1, 0, +1")));
    QVERIFY(xsession::key(QStringLiteral("Return")));

    // 45 rpm under 120 flashes a second: 7200 / (45 x 0.99) = 161.62 bands, then 160 and
    // 158.42, read from the spacing of each ring's wedges, each labelled at the bottom.
    const double expected[] = {7200 / 44.55, 160, 7200 / 45.45};
    const auto shown = [&] {
        const QImage box = paintBox(QStringLiteral("checkrings"));
        for (int ring = 0; ring < 3; ++ring) {
            const ringprobe::RingReading reading =
                ringprobe::readRing(box, QPointF(236, 236) * scale, kRingRadius[ring] * scale, 25);
            if (std::abs(reading.bands - expected[ring]) > 0.15 || !reading.label)
                return false;
        }
        return true;
    };
    QVERIFY(QTest::qWaitFor(shown, 10000));
}

// The simulator opens in a window of its own beside the disc, shows a picture, and closes
// without ending the program.
void TestEndToEnd::simulatorFromTheToolsMenu()
{
    // A click on "Tools", the fourth title of the bar (the closed dialog took the keyboard
    // with it: with no window manager nothing hands it back), then its underlined letter.
    QVERIFY(xsession::click(client.topLeft() + QPoint(147, form.y() / 2) * scale));
    QTest::qWait(600);
    QVERIFY(xsession::key(QStringLiteral("s")));
    const xsession::Window simulator = xsession::findWindow(QStringLiteral("Strobe simulator"));
    QVERIFY2(simulator.id != 0, "the simulator did not open");
    QVERIFY(simulator.client.width() > 200 && simulator.client.height() > 200);
    // Painted, its corners show the window's light ground instead of the screen's black; its
    // disc, grey bands smeared by the lamp's long flashes on white, fills the left side.
    const auto picture = [&] {
        const QImage shot =
            xsession::screenshot(QStringLiteral(SHOT_DIR "/simulator-x%1.png").arg(scale))
                .copy(simulator.client);
        const QPoint far(shot.width() - 1, shot.height() - 1);
        if (qGray(shot.pixel(0, 0)) < 200 || qGray(shot.pixel(far)) < 200)
            return false;
        int bands = 0;
        int white = 0;
        for (int y = 0; y < shot.height(); y += 2)
            for (int x = 0; x < shot.width() / 2; x += 2) {
                const int grey = qGray(shot.pixel(x, y));
                bands += grey < 170;
                white += grey > 250;
            }
        return bands > 2000 * scale * scale && white > 2000 * scale * scale;
    };
    QVERIFY(QTest::qWaitFor(picture, 10000));
    QVERIFY(xsession::closeWindow(simulator.id));
    QVERIFY(QTest::qWaitFor(
        [] { return xsession::findWindow(QStringLiteral("Strobe simulator"), 200).id == 0; },
        10000));
    QVERIFY(program.state() == QProcess::Running);
    QCOMPARE(xsession::findWindow(kTitle, 2000).id, window.id);
}

// Under scaling the disc is drawn at the screen's pixels, not enlarged from a picture of
// the window's size: an enlarged picture is made of 2 x 2 blocks, so edges would never
// fall between the two columns of one block.
void TestEndToEnd::drawnAtTheScreensOwnPixels()
{
    if (scale == 1)
        QSKIP("run with RINGLUME_E2E_SCALE=2");
    const QImage box = paintBox(QStringLiteral("sharp"));
    int oddEdges = 0;
    for (int y = 0; y < box.height(); ++y)
        for (int x = 0; x + 1 < box.width(); x += 2)
            oddEdges +=
                ringprobe::isDark(box.pixel(x, y)) != ringprobe::isDark(box.pixel(x + 1, y));
    QVERIFY2(oddEdges > 1000,
             qPrintable(QStringLiteral("%1 edges inside 2 x 2 blocks").arg(oddEdges)));
}

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_e2e.moc"
