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
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_PRELOAD", SLOWSYNC);
    // An ASan build wants its runtime first; the preloaded library has none.
    env.insert("ASAN_OPTIONS",
               env.value("ASAN_OPTIONS") + QStringLiteral(":verify_asan_link_order=0"));
    process.setProcessEnvironment(env);
    process.setReadChannel(QProcess::StandardError);
    process.start(EXPORTER, arguments + QStringList{dir.filePath(file)});
    QByteArray said;
    while (!said.contains(kSyncing) && process.waitForReadyRead(kWaitMs))
        said += process.readAllStandardError();
    QVERIFY2(said.contains(kSyncing), said.constData());
    QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
    QVERIFY(process.waitForFinished(kWaitMs));

    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    QCOMPARE(entries(dir.path()), old);
    for (const QString &name : old)
        QVERIFY2(digestOf(dir.filePath(name)) == before[name], qPrintable(name + " changed"));
}

QTEST_GUILESS_MAIN(TestSignals)
#include "tst_signals.moc"
