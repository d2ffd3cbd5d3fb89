#include "runtool.h"

#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sched.h>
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

// With `cpus` above 0 it may run on that many processors only.
Run runLimited(const QString &program, const QStringList &arguments, int limitMiB = 0, int cpus = 0)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(env);
    process.setChildProcessModifier([limitMiB, cpus] {
        if (limitMiB > 0) {
            const rlim_t bytes = rlim_t(limitMiB) << 20;
            const rlimit limit{bytes, bytes};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        if (cpus > 0) {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (int cpu = 0; cpu < cpus; ++cpu)
                CPU_SET(cpu, &set);
            ::sched_setaffinity(0, sizeof set, &set);
        }
    });
    process.start(program, arguments);
    Run run;
    if (!process.waitForFinished(kHangMs)) {
        run.err = QStringLiteral("no end: ") + process.errorString();
        return run;
    }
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
    void framesUnderMemoryLimits_data();
    void framesUnderMemoryLimits();
    void framesOnAFullDisk();
    void lockedFolder_data();
    void lockedFolder();

private:
    int lowestLimit(); // the least a Qt program that writes text starts in, in MiB
    int lowestLimitMiB = 0;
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
    QVERIFY(lowestLimit() > 0);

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

namespace {

// A small tmpfs at `folder` for one test, unmounted (and unlocked) by the guard.
struct SmallDisk
{
    QString folder;
    QString error; // why it could not be mounted
    ~SmallDisk()
    {
        if (error.isEmpty()) {
            runTool("chattr", {"-i", folder});
            runTool("umount", {folder});
        }
    }
};

std::unique_ptr<SmallDisk> mountSmall(const QString &folder, qint64 pages)
{
    auto disk = std::make_unique<SmallDisk>();
    disk->folder = folder;
    if (!QDir().mkpath(folder)) {
        disk->error = "cannot make " + folder;
        return disk;
    }
    const ToolRun mount = runTool(
        "mount", {"-t", "tmpfs", "-o", "size=" + QString::number(pages * kPage), "tmpfs", folder});
    if (!mount)
        disk->error = mount.err.isEmpty() ? QStringLiteral("mount failed") : mount.err;
    return disk;
}

QString quotedPaths(const QStringList &paths)
{
    QStringList quoted;
    for (const QString &path : paths)
        quoted.append(QStringLiteral("\u201c%1\u201d").arg(path));
    return quoted.join(QStringLiteral(", "));
}

} // namespace

// A set of frames on a disk that fills while they are written, at free space from none to
// more than the set needs: each frame is new and whole or old and untouched, the new ones
// first; nothing temporary is left; a set cut short exits 1 with "No space left on device"
// and the frames that were and were not written.
void TestLimits::framesOnAFullDisk()
{
    if (geteuid() != 0)
        QSKIP("mounting a small file system needs root");
    const QStringList moments{"--simulate", "0.5", "--at", "0,1,2"};
    const QStringList disc{"--size", "1024", "--dpi", "150", "--dual"};
    const QStringList names{"f-1.png", "f-2.png", "f-3.png"};

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QCOMPARE(runLimited(EXPORTER, disc + moments + QStringList{dir.filePath("f.png")}).exitCode, 0);
    QList<QByteArray> fresh;
    qint64 pages = 0;
    for (const QString &name : names) {
        fresh.append(digestOf(dir.filePath(name)));
        pages += (QFileInfo(dir.filePath(name)).size() + kPage - 1) / kPage;
    }

    const auto disk = mountSmall(dir.filePath("small"), 2 * pages + 64);
    if (!disk->error.isEmpty())
        QSKIP(qPrintable("this machine does not allow mounting a tmpfs: " + disk->error));
    const QDir folder(disk->folder);
    const QStringList old = QStringList{"--size", "256", "--dpi", "75"} + moments;
    QStringList paths;
    for (const QString &name : names)
        paths.append(folder.filePath(name));

    constexpr qint64 kStep = 5;
    int cutShort = 0;
    QList<int> writtenAt;
    for (qint64 free = 0; free <= pages + 2 * kStep; free += kStep) {
        QFile::remove(folder.filePath("filler"));
        QCOMPARE(runLimited(EXPORTER, old + QStringList{folder.filePath("f.png")}).exitCode, 0);
        QList<QByteArray> before;
        for (const QString &path : paths)
            before.append(digestOf(path));
        QVERIFY2(leaveFree(folder.path(), free), qPrintable(QString::number(free)));
        const QString level = QStringLiteral("%1 pages free for %2: ").arg(free).arg(pages);

        const Run run =
            runLimited(EXPORTER, disc + moments + QStringList{folder.filePath("f.png")});
        QVERIFY2(!run.signalled, qPrintable(level));
        QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden, QDir::Name), QStringList(names)
                                                                               << "filler");
        int written = 0;
        while (written < names.size() && digestOf(paths[written]) == fresh[written])
            ++written;
        for (int i = written; i < names.size(); ++i)
            QVERIFY2(digestOf(paths[i]) == before[i], qPrintable(level + names[i] + " changed"));
        if (written == names.size()) {
            QCOMPARE(run.exitCode, 0);
        } else {
            QCOMPARE(run.exitCode, 1);
            QVERIFY2(run.err.contains("No space left on device"), qPrintable(level + run.err));
            const QString list = (written == 0 ? QStringLiteral("No frame was written")
                                               : "Written: " + quotedPaths(paths.first(written))) +
                                 "; not written: " + quotedPaths(paths.sliced(written)) + ".";
            QVERIFY2(run.err.contains(list), qPrintable(level + run.err + "\nwanted " + list));
            cutShort += written > 0;
        }
        writtenAt.append(written);
    }
    QCOMPARE(writtenAt.first(), 0);
    QCOMPARE(writtenAt.last(), int(names.size()));
    QVERIFY2(cutShort > 0, "no level cut a set short after its first frame");
}

void TestLimits::lockedFolder_data()
{
    QTest::addColumn<QStringList>("arguments"); // without the file
    QTest::addColumn<QStringList>("files");
    const QStringList disc{"--size", "512", "--dpi", "150"};
    QTest::newRow("the disc") << disc << QStringList{"d.png"};
    QTest::newRow("its frames") << (disc + QStringList{"--simulate", "0", "--at", "0,1"})
                                << QStringList{"d-1.png", "d-2.png"};
}

// In a folder that takes no new file, the files already there are rewritten in place: the
// same rule for the disc and for its frames.
void TestLimits::lockedFolder()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, files);
    if (geteuid() != 0)
        QSKIP("mounting a small file system and locking a folder need root");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto disk = mountSmall(dir.filePath("small"), 1024);
    if (!disk->error.isEmpty())
        QSKIP(qPrintable("this machine does not allow mounting a tmpfs: " + disk->error));
    const QDir folder(disk->folder);
    QStringList old = arguments;
    old[1] = "256"; // a smaller disc of the same kind
    old[3] = "75";
    QCOMPARE(runLimited(EXPORTER, old + QStringList{folder.filePath("d.png")}).exitCode, 0);
    const ToolRun locked = runTool("chattr", {"+i", folder.path()});
    if (!locked)
        QSKIP(qPrintable("this file system does not allow chattr +i: " + locked.err));

    const Run run = runLimited(EXPORTER, arguments + QStringList{folder.filePath("d.png")});
    QVERIFY2(!run.signalled && run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden, QDir::Name), files);
    for (const QString &name : files)
        QCOMPARE(QImage(folder.filePath(name)).size(), QSize(512, 512));
}

int TestLimits::lowestLimit()
{
    constexpr int kMaxMiB = 700;
    if (lowestLimitMiB == 0) { // found once, by halving
        int low = 1;
        int high = kMaxMiB;
        if (runLimited(TEXTPROBE, {}, high).exitCode != 0) {
            qWarning("the probe needs more than 700 MiB");
            return 0;
        }
        while (high - low > 1) {
            const int middle = (low + high) / 2;
            const Run probe = runLimited(TEXTPROBE, {}, middle);
            (!probe.signalled && probe.exitCode == 0 ? high : low) = middle;
        }
        qInfo("a Qt program that writes text starts in %d MiB", high);
        lowestLimitMiB = high;
    }
    return lowestLimitMiB;
}

void TestLimits::framesUnderMemoryLimits_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("cpus"); // 0: all of them
    QTest::addColumn<int>("stepMiB");
    QTest::newRow("1024 pixels") << 1024 << 0 << 15;
    QTest::newRow("4096 pixels") << 4096 << 0 << 45;
    QTest::newRow("4096 pixels on 2 processors") << 4096 << 2 << 45;
}

// The simulator's frames under the same sweep, up to the 1300 MiB that the largest frame
// needs with room to spare: exit 0 or exit 1 with "not enough memory", never a signal or a
// hang (the image conversions once waited for ever on threads that could not start), and
// nothing left in the folder but whole frames.
void TestLimits::framesUnderMemoryLimits()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer reserves more address space than any limit here");
#endif
    QFETCH(int, side);
    QFETCH(int, cpus);
    QFETCH(int, stepMiB);
    constexpr int kMaxMiB = 1300;
    QVERIFY(lowestLimit() > 0);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList frames{"--size", QString::number(side), "--dpi", "150",
                             "--dual", "--simulate",          "0.5",   "--at",
                             "0,1",    dir.filePath("s.png")};
    int succeeded = 0;
    for (int limit = lowestLimitMiB; limit <= kMaxMiB; limit += stepMiB) {
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            QVERIFY(QFile::remove(dir.filePath(name)));
        const Run run = runLimited(EXPORTER, frames, limit, cpus);
        const QString at = QStringLiteral("at %1 MiB: ").arg(limit) + run.err;
        QVERIFY2(!run.signalled, qPrintable(at));
        QVERIFY2(run.exitCode == 0 || run.exitCode == 1, qPrintable(at));
        const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        if (run.exitCode == 0) {
            QCOMPARE(left, QStringList({"s-1.png", "s-2.png"}));
            ++succeeded;
        } else {
            QVERIFY2(run.err.contains("not enough memory"), qPrintable(at));
            QVERIFY2(left.isEmpty() || left == QStringList{"s-1.png"}, qPrintable(at));
        }
        for (const QString &name : left)
            QVERIFY2(QImage(dir.filePath(name)).size() == QSize(side, side), qPrintable(at + name));
    }
    QVERIFY(succeeded > 0);
}

QTEST_GUILESS_MAIN(TestLimits)
#include "tst_limits.moc"
