#include "signalcleanup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

enum Before { Default, Ignored, OwnHandler };
constexpr int kOwnExit = 7;

void ownHandler(int)
{
    ::_exit(kOwnExit);
}

} // namespace

// A guarded name under the signals that end a program. Each case runs in a child of its
// own, so that the handlers start from the program's own dispositions.
class TestSignalCleanup : public QObject
{
    Q_OBJECT

private slots:
    void signalWhileGuarded_data();
    void signalWhileGuarded();
};

void TestSignalCleanup::signalWhileGuarded_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("before");   // the disposition the program had
    QTest::addColumn<int>("endsBy");   // the signal that ends the child, or 0
    QTest::addColumn<int>("exitCode"); // when it exits
    QTest::addColumn<bool>("removed");
    QTest::newRow("TERM") << SIGTERM << int(Default) << SIGTERM << 0 << true;
    QTest::newRow("INT") << SIGINT << int(Default) << SIGINT << 0 << true;
    QTest::newRow("HUP") << SIGHUP << int(Default) << SIGHUP << 0 << true;
    // As under nohup: the program goes on, and so does its file.
    QTest::newRow("HUP ignored") << SIGHUP << int(Ignored) << 0 << 0 << false;
    QTest::newRow("TERM, the program's own handler after")
        << SIGTERM << int(OwnHandler) << 0 << kOwnExit << true;
}

void TestSignalCleanup::signalWhileGuarded()
{
    QFETCH(int, signal);
    QFETCH(int, before);
    QFETCH(int, endsBy);
    QFETCH(int, exitCode);
    QFETCH(bool, removed);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(".disc.bmp.temporary");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // Qt Test's own crash handlers are replaced by the disposition of the case.
        ::signal(signal, before == Ignored ? SIG_IGN : before == OwnHandler ? ownHandler : SIG_DFL);
        const output::RemovedOnSignal guard(QFile::encodeName(path));
        ::raise(signal);
        ::_exit(0);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    if (endsBy != 0) {
        QVERIFY2(WIFSIGNALED(status), "the child was to end by the signal");
        QCOMPARE(WTERMSIG(status), endsBy);
    } else {
        QVERIFY2(WIFEXITED(status), "the child was to exit");
        QCOMPARE(WEXITSTATUS(status), exitCode);
    }
    QCOMPARE(!QFile::exists(path), removed);
}

QTEST_GUILESS_MAIN(TestSignalCleanup)
#include "tst_signalcleanup.moc"
