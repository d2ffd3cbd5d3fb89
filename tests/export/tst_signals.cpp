#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {

QByteArray digestOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                  QDir::Name);
}

constexpr int kWaitMs = 60000;
constexpr char kSyncing[] = "slowsync: syncing";

} // namespace

// ringlume-export stopped by a signal while a file is being saved: its bytes are written and
// it waits in fsync() (slowed by a preloaded library), as a large save on a slow disk does.
// Nothing of the new file is left, and every old file is as it was.
class TestSignals : public QObject
{
    Q_OBJECT

private slots:
    void signalDuringSave_data();
    void signalDuringSave();
    void framesSaidNew_data();
    void framesSaidNew();

private:
    // Starts the exporter with `arguments`, its fsync() slowed past the first `quick`, and
    // sends it `signal` once it waits in a slow one; what it said on standard error.
    QByteArray signalled(QProcess &process, const QStringList &arguments, int quick, int signal);
};

void TestSignals::signalDuringSave_data()
{
    QTest::addColumn<QStringList>("arguments"); // without the file
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("old"); // files there before, made by the exporter
    QTest::addColumn<int>("signal");

    const QStringList disc{"--size", "1024", "--dpi", "150"};
    const QStringList frames = disc + QStringList{"--simulate", "0", "--at", "0,1"};
    for (const auto &[name, signal] :
         {std::pair{"TERM", SIGTERM}, {"INT", SIGINT}, {"HUP", SIGHUP}}) {
        QTest::addRow("disc, %s", name) << disc << "big.bmp" << QStringList{"big.bmp"} << signal;
        QTest::addRow("frames, %s", name)
            << frames << "frame.png" << QStringList{"frame-1.png", "frame-2.png"} << signal;
    }
}

void TestSignals::signalDuringSave()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    QFETCH(QStringList, old);
    QFETCH(int, signal);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QMap<QString, QByteArray> before;
    for (const QString &name : old) {
        QCOMPARE(QProcess::execute(EXPORTER, {"--size", "256", "--dpi", "75", dir.filePath(name)}),
                 0);
        before[name] = digestOf(dir.filePath(name));
    }

    QProcess process;
    signalled(process, arguments + QStringList{dir.filePath(file)}, 0, signal);
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    QCOMPARE(entries(dir.path()), old);
    for (const QString &name : old)
        QVERIFY2(digestOf(dir.filePath(name)) == before[name], qPrintable(name + " changed"));
}

QByteArray TestSignals::signalled(QProcess &process, const QStringList &arguments, int quick,
                                  int signal)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_PRELOAD", SLOWSYNC);
    env.insert("SLOWSYNC_SKIP", QString::number(quick));
    // An ASan build wants its runtime first; the preloaded library has none.
    env.insert("ASAN_OPTIONS",
               env.value("ASAN_OPTIONS") + QStringLiteral(":verify_asan_link_order=0"));
    process.setProcessEnvironment(env);
    process.setReadChannel(QProcess::StandardError);
    process.start(EXPORTER, arguments);
    QByteArray said;
    while (!said.contains(kSyncing) && process.waitForReadyRead(kWaitMs))
        said += process.readAllStandardError();
    if (!said.contains(kSyncing) || ::kill(pid_t(process.processId()), signal) != 0 ||
        !process.waitForFinished(kWaitMs))
        QTest::qFail(said.constData(), __FILE__, __LINE__);
    return said + process.readAllStandardError();
}

void TestSignals::framesSaidNew_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("TERM") << SIGTERM;
    QTest::newRow("INT") << SIGINT;
    QTest::newRow("HUP") << SIGHUP;
}

// A signal while the second of three frames is saved, over an older set: the first frame is
// new, the third as it was, and the exporter says so, naming them.
void TestSignals::framesSaidNew()
{
    QFETCH(int, signal);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList names{"frame-1.png", "frame-2.png", "frame-3.png"};
    QMap<QString, QByteArray> before;
    for (const QString &name : names) {
        QCOMPARE(QProcess::execute(EXPORTER, {"--size", "256", "--dpi", "75", dir.filePath(name)}),
                 0);
        before[name] = digestOf(dir.filePath(name));
    }
    QProcess process;
    const QString said =
        QString::fromUtf8(signalled(process,
                                    {"--size", "512", "--dpi", "75", "--simulate", "0", "--at",
                                     "0,1,2", dir.filePath("frame.png")},
                                    1, signal));
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    const auto quoted = [&](const QString &name) {
        return QStringLiteral("\u201c%1\u201d").arg(dir.filePath(name));
    };
    const QString expected = QStringLiteral("ringlume-export: stopped by a signal while saving "
                                            "%1, which is either new or as it was; new: %2; as "
                                            "they were, or not there: %3.\n")
                                 .arg(quoted(names[1]), quoted(names[0]), quoted(names[2]));
    QVERIFY2(said.endsWith(expected), qPrintable(said));
    QCOMPARE(entries(dir.path()), names);
    QVERIFY(digestOf(dir.filePath(names[0])) != before[names[0]]);
    for (const QString &name : names.sliced(1))
        QVERIFY2(digestOf(dir.filePath(name)) == before[name], qPrintable(name + " changed"));
}

QTEST_GUILESS_MAIN(TestSignals)
#include "tst_signals.moc"
