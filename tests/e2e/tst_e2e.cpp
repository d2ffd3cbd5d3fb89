#include "ringprobe.h"
#include "xsession.h"

#include <QDir>
#include <QProcess>
#include <QTest>

namespace {

const QString kTitle = QStringLiteral("Ringlume v1.42  (https://ringlume.org)");
constexpr int kPanelHeight = 57;
constexpr double kRingRadius[] = {212, 182, 152}; // mid-band at 96 dpi, rings 0 to 2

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

private:
    // Screenshot of the drawing area, saved for a person to look at.
    QImage paintBox(const QString &name);
    QList<int> wedgeCounts(const QImage &box, int rings) const;
    bool waitForWedges(const QString &name, const QList<int> &expected);

    QProcess program;
    xsession::Window window;
    QRect client;
};

void TestEndToEnd::initTestCase()
{
    QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "needs an X server");
    QDir().mkpath(QStringLiteral(SHOT_DIR));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(RINGLUME_BINARY), {});
    QVERIFY(program.waitForStarted());
    window = xsession::findWindow(kTitle);
    client = window.client;
    QCOMPARE(client.size(), QSize(473, 529));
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
    const QImage screen = xsession::screenshot(QStringLiteral(SHOT_DIR "/%1.png").arg(name));
    if (screen.isNull())
        return {};
    return screen.copy(client.x(), client.y() + kPanelHeight, 473, 472);
}

QList<int> TestEndToEnd::wedgeCounts(const QImage &box, int rings) const
{
    QList<int> counts;
    for (int ring = 0; ring < rings; ++ring)
        counts.append(int(ringprobe::darkRuns(box, {236, 236}, kRingRadius[ring]).size()));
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
    const ringprobe::Gap gap =
        ringprobe::widestGap(ringprobe::darkRuns(box, {236, 236}, kRingRadius[0]));
    QVERIFY(gap.from > 345 && gap.from + gap.width > 360);

    // Rim: the disc touches the left and right edges of the area on the middle row.
    QCOMPARE(ringprobe::firstDark(box, 236, 0, 1), 0);
    QCOMPARE(ringprobe::firstDark(box, 236, 472, -1), 471);
    // The title stands above the middle, the spindle circle at it, nothing below.
    bool title = false;
    for (int y = 236 - 50; y < 236 - 25; ++y)
        title = title || ringprobe::darkInRow(box, y, 150, 322);
    QVERIFY(title);
    QCOMPARE(ringprobe::firstDark(box, 236, 150, 1), 222);
    for (int y = 236 + 20; y < 236 + 80; ++y)
        QVERIFY(!ringprobe::darkInRow(box, y, 100, 372));
}

void TestEndToEnd::dualRingOptionAddsASecondRing()
{
    // The check box sits at (8, 32) in the window; click its box.
    QVERIFY(xsession::click(client.topLeft() + QPoint(16, 41)));
    QVERIFY(waitForWedges(QStringLiteral("dual"), {133, 134, 0}));
    const QImage box = paintBox(QStringLiteral("dual"));
    bool speeds = false;
    for (int y = 236 + 30; y < 236 + 70; ++y)
        speeds = speeds || ringprobe::darkInRow(box, y, 120, 352);
    QVERIFY(speeds);
}

void TestEndToEnd::mainsChangeFromTheKeyboard()
{
    // Open the mains list with a click, move down to "60 Hz" and take it with Return.
    QVERIFY(xsession::click(client.topLeft() + QPoint(251 + 30, 8 + 10)));
    QTest::qWait(600);
    QVERIFY(xsession::key(QStringLiteral("Down")));
    QVERIFY(xsession::key(QStringLiteral("Return")));
    // 45 rpm on 60 Hz is exact: one ring of 160, even with the dual-ring option on.
    QVERIFY(waitForWedges(QStringLiteral("60hz"), {160, 0, 0}));
}

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_e2e.moc"
