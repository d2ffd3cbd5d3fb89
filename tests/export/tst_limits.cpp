#include "runtool.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

constexpr qint64 kPage = 4096; // tmpfs counts its space in pages

struct Run
{
    bool signalled = true;
    int exitCode = -1;
    QString err;
};

// Runs `program` with its address space limited to `limitMiB` (0 for no limit).
// A run that has not ended by then hangs: the largest disc takes about a second.
constexpr int kHangMs = 60000;

Run runLimited(const QString &program, const QStringList &arguments, int limitMiB = 0)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(env);
    if (limitMiB > 0)
        process.setChildProcessModifier([limitMiB] {
            const rlim_t bytes = rlim_t(limitMiB) << 20;
            const rlimit limit{bytes, bytes};
            ::setrlimit(RLIMIT_AS, &limit);
        });
    process.start(program, arguments);
    Run run;
    if (!process.waitForFinished(kHangMs))
        return run;
    run.signalled = process.exitStatus() != QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

QByteArray digestOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

qint64 freePages(const QString &folder)
{
    struct statvfs info
    {
    };
    if (::statvfs(QFile::encodeName(folder).constData(), &info) != 0)
        return -1;
    return qint64(info.f_bavail) * qint64(info.f_frsize) / kPage;
}

// Fills `folder` until exactly `pages` pages are free; false when it cannot.
bool leaveFree(const QString &folder, qint64 pages)
{
    QFile filler(QDir(folder).filePath("filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const qint64 fill = freePages(folder) - pages;
    if (fill < 0)
        return false;
    const QByteArray page(kPage, '\0');
    for (qint64 i = 0; i < fill; ++i)
        if (filler.write(page) != kPage)
            return false;
    filler.close();
    return freePages(folder) == pages;
}

} // namespace

// The exporter at the edge of the machine's means: a disk that is just too full, and an
// address space that is just too small.
class TestLimits : public QObject
{
    Q_OBJECT

private slots:
    void freeSpace_data();
    void freeSpace();
    void memoryLimits_data();
    void memoryLimits();

private:
    int lowestLimitMiB = 0; // the least a Qt program that writes text starts in
};

void TestLimits::freeSpace_data()
{
    QTest::addColumn<QStringList>("arguments"); // the disc, without its file
    QTest::addColumn<QString>("extension");
    QTest::addColumn<int>("side");

    const QStringList disc{"--type", "33.3 and 45 rpm", "--dual"};
    QTest::newRow("BMP, the default size") << disc << "bmp" << 4096;
    // The other formats at a smaller size, so that the sweep stays quick.
    const QStringList small = QStringList(disc) << "--size"
                                                << "1024"
                                                << "--dpi"
                                                << "150";
    for (const char *extension : {"png", "pdf", "svg", "tif", "jpg", "pbm"})
        QTest::addRow("%s", extension) << small << QString::fromLatin1(extension) << 1024;
}

// On a small file system with free space from a few pages below the new file's size to a
// few above, a page at a time: a complete file, or exit 1 with the old file untouched.
void TestLimits::freeSpace()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, extension);
    QFETCH(int, side);
    if (geteuid() != 0)
        QSKIP("mounting a small file system needs root");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = "disc." + extension;
    const QString reference = dir.filePath("reference." + extension);
    QCOMPARE(runLimited(EXPORTER, QStringList(arguments) << reference).exitCode, 0);
    const qint64 pages = (QFileInfo(reference).size() + kPage - 1) / kPage;

    const QString folder = dir.filePath("small");
    QVERIFY(QDir().mkpath(folder));
    const QString size = QString::number((2 * pages + 64) * kPage);
    const ToolRun mount = runTool("mount", {"-t", "tmpfs", "-o", "size=" + size, "tmpfs", folder});
    if (!mount)
        QSKIP(qPrintable("this machine does not allow mounting a tmpfs: " + mount.err));
    const auto unmount = qScopeGuard([&] { runTool("umount", {folder}); });

    // The old file: another disc of the same format.
    const QString target = QDir(folder).filePath(name);
    QCOMPARE(runLimited(EXPORTER, {"--size", "256", "--dpi", "75", target}).exitCode, 0);
    const QByteArray old = digestOf(target);

    constexpr int kAround = 3;
    QList<bool> written;
    for (qint64 free = pages - kAround; free <= pages + kAround; ++free) {
        QVERIFY(QFile::remove(QDir(folder).filePath("filler")) || free == pages - kAround);
        QVERIFY2(leaveFree(folder, free), qPrintable(QString::number(free)));
        const QString level = QStringLiteral("%1 pages free for %2").arg(free).arg(pages);
        const Run run = runLimited(EXPORTER, QStringList(arguments) << target);
        QVERIFY2(!run.signalled, qPrintable(level));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({name, "filler"}));
        if (run.exitCode == 0) {
            // Read back by its own decoder, whole.
            const ToolRun decoded = runTool(PYTHON, {DECODER, target, QString::number(side)});
            QVERIFY2(decoded, qPrintable(level + ": " + decoded.err));
            const QJsonObject image = QJsonDocument::fromJson(decoded.out.toUtf8()).object();
            QVERIFY2(image["width"].toInt() > 0, qPrintable(level + ": " + decoded.out));
            QCOMPARE(QFileInfo(target).size(), QFileInfo(reference).size());
            written.append(true);
        } else {
            QCOMPARE(run.exitCode, 1);
            QVERIFY2(run.err.contains("No space left on device"), qPrintable(run.err));
            QVERIFY2(digestOf(target) == old, qPrintable(level + ": the old file changed"));
            written.append(false);
        }
        if (run.exitCode == 0) // the next level starts from the old file again
            QCOMPARE(runLimited(EXPORTER, {"--size", "256", "--dpi", "75", target}).exitCode, 0);
    }
    // Short of the file's pages it cannot fit; with a few to spare it must.
    QVERIFY(!written.first());
    QVERIFY(written.last());
}

void TestLimits::memoryLimits_data()
{
    QTest::addColumn<QString>("extension");
    for (const char *extension : {"bmp", "png", "pdf", "svg", "tif", "tiff", "jpg", "jpeg", "pbm"})
        QTest::newRow(extension) << QString::fromLatin1(extension);
}

// From the least memory a Qt program that writes text starts in, up to 700 MiB, the
// largest disc in every format ends in success or in exit 1 with a message: never in a
// signal, a hang or a refusal of the format. Finely at the low end, where the image
// plug-ins and the encoders first get their memory, coarsely above.
void TestLimits::memoryLimits()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer reserves more address space than any limit here");
#endif
    QFETCH(QString, extension);
    constexpr int kMaxMiB = 700;
    constexpr int kFineMiB = 160;
    if (lowestLimitMiB == 0) { // found once, by halving
        int low = 1;
        int high = kMaxMiB;
        QVERIFY2(runLimited(TEXTPROBE, {}, high).exitCode == 0,
                 "the probe needs more than 700 MiB");
        while (high - low > 1) {
            const int middle = (low + high) / 2;
            const Run probe = runLimited(TEXTPROBE, {}, middle);
            (!probe.signalled && probe.exitCode == 0 ? high : low) = middle;
        }
        qInfo("a Qt program that writes text starts in %d MiB", high);
        lowestLimitMiB = high;
    }

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath("disc." + extension);
    int succeeded = 0;
    for (int limit = lowestLimitMiB; limit <= kMaxMiB;
         limit += limit < lowestLimitMiB + kFineMiB ? 3 : 45) {
        const Run run = runLimited(EXPORTER, {"--size", "16384", "--dual", file}, limit);
        const QString at = QStringLiteral("at %1 MiB: ").arg(limit) + run.err;
        QVERIFY2(!run.signalled, qPrintable(at));
        QVERIFY2(run.exitCode == 0 || run.exitCode == 1, qPrintable(at));
        if (run.exitCode == 1)
            QVERIFY2(run.err.contains("not enough memory"), qPrintable(at));
        succeeded += run.exitCode == 0;
    }
    QVERIFY(succeeded > 0);
}

QTEST_GUILESS_MAIN(TestLimits)
#include "tst_limits.moc"
