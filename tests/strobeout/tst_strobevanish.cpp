#include "runtool.h"
#include "strobewindow.h"

#include <QFile>
#include <QTest>
#include <csignal>

namespace {

const QString kStrobe = QStringLiteral(STROBE);

// Ends the sound server this test's fixture started, by its pid, as a crashed or stopped
// sound system goes; false when it did not end.
bool endSoundServer()
{
    QFile file(QStringLiteral(PULSE_DIR "/pid"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const pid_t pid = file.readAll().trimmed().toInt();
    if (pid <= 0 || kill(pid, SIGTERM) != 0)
        return false;
    return QTest::qWaitFor([pid] { return kill(pid, 0) != 0; }, 5000);
}

} // namespace

// An output that goes away mid-run: the sound server itself ends.
class TestStrobeVanish : public QObject, StrobeWindowTest
{
    Q_OBJECT

private slots:
    void commandLineSaysWhy();
    void windowStaysOpenWithAMessage();
};

void TestStrobeVanish::commandLineSaysWhy()
{
    QProcess strobe;
    strobe.start(kStrobe, {QStringLiteral("--seconds"), QStringLiteral("60")});
    QVERIFY(strobe.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return strobe.canReadLine(); }, 10000));
    QTest::qWait(2000);
    QVERIFY(endSoundServer());
    QVERIFY(QTest::qWaitFor([&] { return strobe.state() == QProcess::NotRunning; }, 10000));
    QCOMPARE(strobe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(strobe.exitCode(), 1);
    const QString err = QString::fromUtf8(strobe.readAllStandardError());
    QCOMPARE(err, QStringLiteral("ringlume-strobe: the audio output \"ringlume_sink\" went away "
                                 "mid-run: the strobe stopped\n"));
    // A server of the same name again, for the window; the fixture's teardown ends it.
    QVERIFY(runProgram(QStringLiteral(PULSE_SETUP), {QStringLiteral(PULSE_DIR)}));
}

void TestStrobeVanish::windowStaysOpenWithAMessage()
{
    QVERIFY(openForm());
    StrobeDialog *dialog = openStrobe();
    QVERIFY(dialog);
    QTest::mouseClick(part<QPushButton>(dialog, "start"), Qt::LeftButton);
    QVERIFY2(text(dialog, "state").startsWith(QStringLiteral("Playing")),
             qPrintable(text(dialog, "state")));
    QTest::qWait(2000);
    QVERIFY(endSoundServer());
    QVERIFY(
        QTest::qWaitFor([&] { return part<QPushButton>(dialog, "start")->isEnabled(); }, 10000));
    QCOMPARE(text(dialog, "state"),
             QStringLiteral("Stopped: the audio output \"ringlume_sink\" went away mid-run: the "
                            "strobe stopped"));
    QVERIFY(dialog->isVisible());
    QVERIFY(form->isVisible());
    closeForm();
}

QTEST_MAIN(TestStrobeVanish)
#include "tst_strobevanish.moc"
