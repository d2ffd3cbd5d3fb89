#include "identity.h"
#include "xsession.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

const QString kTitle = QStringLiteral("Ringlume v" RINGLUME_VERSION "  (https://ringlume.org)");
// More than a start may take beyond an ordinary one: far less than the file of 100 MB.
constexpr double kMoreMiB = 32;

// The process's peak resident memory so far, in MiB, or -1.
double peakMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpressionMatch peak =
        QRegularExpression(QStringLiteral("VmHWM:\\s+(\\d+) kB")).match(status.readAll());
    return peak.hasMatch() ? peak.captured(1).toDouble() / 1024 : -1;
}

mode_t modeOf(const QString &path, bool follow)
{
    struct stat info
    {
    };
    const QByteArray name = QFile::encodeName(path);
    return (follow ? ::stat(name.constData(), &info) : ::lstat(name.constData(), &info)) == 0
               ? info.st_mode
               : 0;
}

} // namespace

// The real program started with a settings file that is no settings file: a device, an
// endless one, a named pipe no one writes, 100 MB. Its window shows as at every start, in
// about the memory of an ordinary start (46 MiB in the release build), and the file is what
// it was.
class TestSettingsStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startsAsUsual_data();
    void startsAsUsual();

private:
    // Starts the program with its settings in `home`, closes its window once it shows and
    // says what the start took; a failure is recorded for the running test.
    struct Start
    {
        bool shown = false;
        double peakMiB = -1;
    };
    Start startAndClose(const QString &home);

    double m_ordinaryMiB = 0; // the peak of a start with no settings file
};

TestSettingsStart::Start TestSettingsStart::startAndClose(const QString &home)
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home);
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(RINGLUME_BINARY), {});
    if (!program.waitForStarted())
        return {};
    const xsession::Window window = xsession::findWindow(kTitle);
    const Start start{window.id != 0, peakMiB(program.processId())};
    if (start.shown)
        xsession::closeWindow(window.id);
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished();
    }
    if (program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0)
        QTest::qFail("the program did not end well when its window was closed", __FILE__, __LINE__);
    return start;
}

void TestSettingsStart::initTestCase()
{
    QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "needs an X server");
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const Start ordinary = startAndClose(home.path());
    QVERIFY(ordinary.shown);
    QVERIFY(ordinary.peakMiB > 0);
    m_ordinaryMiB = ordinary.peakMiB;
}

void TestSettingsStart::startsAsUsual_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a link to a device made here") << "device";
    QTest::newRow("a link to /dev/zero") << "zero";
    QTest::newRow("a named pipe") << "fifo";
    QTest::newRow("100 MB") << "large";
}

void TestSettingsStart::startsAsUsual()
{
    QFETCH(QString, kind);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString path = home.filePath(QStringLiteral(RINGLUME_APP_ID ".conf"));
    const QByteArray name = QFile::encodeName(path);
    const QString device = home.filePath("device");
    if (kind == "device") {
        // The numbers of /dev/null: a write that reached the device would do no harm.
        if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP(qPrintable(QStringLiteral("mknod is not permitted here: %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno)))));
        QCOMPARE(::symlink(QFile::encodeName(device).constData(), name.constData()), 0);
    } else if (kind == "zero") {
        QCOMPARE(::symlink("/dev/zero", name.constData()), 0);
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(name.constData(), 0644), 0);
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(QByteArray(100'000'000, '#')) == 100'000'000); // one long comment
    }
    const mode_t before = modeOf(path, false);

    const Start start = startAndClose(home.path());
    QVERIFY2(start.shown, "the window never showed");
    QVERIFY2(start.peakMiB > 0 && start.peakMiB < m_ordinaryMiB + kMoreMiB,
             qPrintable(QStringLiteral("%1 MiB, an ordinary start %2 MiB")
                            .arg(start.peakMiB)
                            .arg(m_ordinaryMiB)));

    QCOMPARE(modeOf(path, false), before);
    if (kind == "device")
        QVERIFY(S_ISCHR(modeOf(device, false)));
    if (kind == "large")
        QCOMPARE(QFileInfo(path).size(), 100'000'000);
}

QTEST_GUILESS_MAIN(TestSettingsStart)
#include "tst_e2e_settings.moc"
