#include "exporter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>
#include <sched.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

constexpr qint64 kPage = 4096; // tmpfs counts its space in pages

using Run = ProcessRun;

// A run that has not ended by then hangs: the largest disc takes about a second.
constexpr int kHangMs = 60000;

// How a program is started here: with its address space limited to `limitMiB` (0 for no
// limit) and, with `cpus` above 0, on that many processors only.
ProcessStart limited(int limitMiB, int cpus = 0)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return {env,
            [limitMiB, cpus] {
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
            },
            kHangMs};
}

// The exporter started as `limited` says.
Run runLimited(const QStringList &arguments, int limitMiB = 0, int cpus = 0)
{
    return exporter(arguments, limited(limitMiB, cpus));
}

// The least level from `low` to `high` at which a run works, found by halving. `probe(level,
// worked)` runs at one level, checks the run with the test's own macros and says whether it
// worked; it must work at `high`. From `low` up the search closes in on the edge until the
// highest level that failed and the lowest that worked are neighbours, so both sides of the
// edge are run and checked. Nothing when a check failed.
std::optional<int> edgeByHalving(int low, int high, const std::function<void(int, bool &)> &probe)
{
    bool worked = false;
    probe(high, worked);
    if (QTest::currentTestFailed())
        return std::nullopt;
    if (!worked) {
        QTest::qFail(qPrintable(QStringLiteral("no run worked, not even at %1").arg(high)),
                     __FILE__, __LINE__);
        return std::nullopt;
    }
    probe(low, worked);
    if (QTest::currentTestFailed())
        return std::nullopt;
    if (worked)
        return low;
    int failed = low;
    int succeeded = high;
    while (succeeded - failed > 1) {
        const int middle = failed + (succeeded - failed) / 2;
        probe(middle, worked);
        if (QTest::currentTestFailed())
            return std::nullopt;
        (worked ? succeeded : failed) = middle;
    }
    return succeeded;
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
// few above: a complete file, or exit 1 with the old file untouched; the edge between them,
// found by halving, lies above the lowest of those levels.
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
    QCOMPARE(runLimited(QStringList(arguments) << reference).exitCode, 0);
    const qint64 pages = (QFileInfo(reference).size() + kPage - 1) / kPage;

    const QString folder = dir.filePath("small");
    QVERIFY(QDir().mkpath(folder));
    const QString size = QString::number((2 * pages + 64) * kPage);
    const ProcessRun mount =
        runProgram("mount", {"-t", "tmpfs", "-o", "size=" + size, "tmpfs", folder});
    if (!mount)
        QSKIP(qPrintable("this machine does not allow mounting a tmpfs: " + mount.err));
    const auto unmount = qScopeGuard([&] { runProgram("umount", {folder}); });

    // The old file: another disc of the same format, written again after each level that
    // replaced it (a PDF's bytes differ from run to run: its date).
    const QString target = QDir(folder).filePath(name);
    const QStringList old{"--size", "256", "--dpi", "75", target};
    QCOMPARE(runLimited(old).exitCode, 0);
    QByteArray oldDigest = digestOf(target);

    constexpr int kAround = 3;
    const auto probe = [&](int free, bool &written) {
        QFile::remove(QDir(folder).filePath("filler"));
        QVERIFY2(leaveFree(folder, free), qPrintable(QString::number(free)));
        const QString level = QStringLiteral("%1 pages free for %2").arg(free).arg(pages);
        const Run run = runLimited(QStringList(arguments) << target);
        QVERIFY2(!run.crashed, qPrintable(level));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({name, "filler"}));
        written = run.exitCode == 0;
        if (written) {
            // Read back by its own decoder, whole.
            const ProcessRun decoded = runProgram(PYTHON, {DECODER, target, QString::number(side)});
            QVERIFY2(decoded, qPrintable(level + ": " + decoded.err));
            const QJsonObject image = QJsonDocument::fromJson(decoded.out).object();
            QVERIFY2(image["width"].toInt() > 0, qPrintable(level + ": " + decoded.out));
            QCOMPARE(QFileInfo(target).size(), QFileInfo(reference).size());
            // The next level starts from the old file again.
            QFile::remove(QDir(folder).filePath("filler"));
            QCOMPARE(runLimited(old).exitCode, 0);
            oldDigest = digestOf(target);
        } else {
            QCOMPARE(run.exitCode, 1);
            QVERIFY2(run.err.contains("No space left on device"), qPrintable(run.err));
            QVERIFY2(digestOf(target) == oldDigest, qPrintable(level + ": the old file changed"));
        }
    };
    // Short of the file's pages it cannot fit; with a few to spare it must.
    const std::optional<int> edge =
        edgeByHalving(int(pages) - kAround, int(pages) + kAround, probe);
    if (!edge)
        return;
    QVERIFY2(*edge > pages - kAround, qPrintable(QString::number(*edge)));
}

void TestLimits::memoryLimits_data()
{
    QTest::addColumn<QString>("extension");
    // One extension of each writer: .tiff and .jpeg go to the same writers as .tif and .jpg.
    for (const char *extension : {"bmp", "png", "pdf", "svg", "tif", "jpg", "pbm"})
        QTest::newRow(extension) << QString::fromLatin1(extension);
}

// From the least memory a Qt program that writes text starts in up to 700 MiB, the largest
// disc in every format ends in success or in exit 1 with a message: never in a signal, a
// hang or a refusal of the format. The edge where it first succeeds is found by halving,
// each side of it run.
void TestLimits::memoryLimits()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer reserves more address space than any limit here");
#endif
    QFETCH(QString, extension);
    constexpr int kMaxMiB = 700;
    QVERIFY(lowestLimit() > 0);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath("disc." + extension);
    const auto probe = [&](int limit, bool &succeeded) {
        QFile::remove(file);
        const Run run = runLimited({"--size", "16384", "--dual", file}, limit);
        const QString at = QStringLiteral("at %1 MiB: ").arg(limit) + run.err;
        QVERIFY2(!run.crashed, qPrintable(at));
        QVERIFY2(run.exitCode == 0 || run.exitCode == 1, qPrintable(at));
        if (run.exitCode == 1)
            QVERIFY2(run.err.contains("not enough memory"), qPrintable(at));
        succeeded = run.exitCode == 0;
    };
    const std::optional<int> edge = edgeByHalving(lowestLimitMiB, kMaxMiB, probe);
    if (edge)
        qInfo("the 16384-pixel .%s disc is written from %d MiB on", qPrintable(extension), *edge);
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
            runProgram("chattr", {"-i", folder});
            runProgram("umount", {folder});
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
    const ProcessRun mount = runProgram(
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
// and the frames that were and were not written. The space the whole set needs and the
// space its first frame needs are found by halving; at the latter the set is cut short after
// its first frame.
void TestLimits::framesOnAFullDisk()
{
    if (geteuid() != 0)
        QSKIP("mounting a small file system needs root");
    const QStringList moments{"--simulate", "0.5", "--at", "0,1,2"};
    const QStringList disc{"--size", "1024", "--dpi", "150", "--dual"};
    const QStringList names{"f-1.png", "f-2.png", "f-3.png"};

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QCOMPARE(runLimited(disc + moments + QStringList{dir.filePath("f.png")}).exitCode, 0);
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

    // Runs the set with `free` pages free and says how many of its frames were written.
    const auto runSet = [&](int free, int &written) {
        QFile::remove(folder.filePath("filler"));
        QCOMPARE(runLimited(old + QStringList{folder.filePath("f.png")}).exitCode, 0);
        QList<QByteArray> before;
        for (const QString &path : paths)
            before.append(digestOf(path));
        QVERIFY2(leaveFree(folder.path(), free), qPrintable(QString::number(free)));
        const QString level = QStringLiteral("%1 pages free for %2: ").arg(free).arg(pages);

        const Run run = runLimited(disc + moments + QStringList{folder.filePath("f.png")});
        QVERIFY2(!run.crashed, qPrintable(level));
        QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden, QDir::Name), QStringList(names)
                                                                               << "filler");
        written = 0;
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
        }
    };
    QMap<int, int> writtenAt; // each level is run once
    const auto written = [&](int free) {
        if (!writtenAt.contains(free))
            runSet(free, writtenAt[free]);
        return writtenAt.value(free);
    };
    constexpr int kSpare = 10; // pages above what the frames take
    const auto all = edgeByHalving(0, int(pages) + kSpare, [&](int free, bool &whole) {
        whole = written(free) == names.size();
    });
    if (!all)
        return;
    QVERIFY2(*all > 0, "the whole set was written on a full disk");
    const auto first =
        edgeByHalving(0, *all, [&](int free, bool &some) { some = written(free) > 0; });
    if (!first)
        return;
    QVERIFY2(*first > 0, "a frame was written on a full disk");
    QVERIFY2(written(*first) < names.size(),
             qPrintable(QStringLiteral("the whole set written with %1 pages free, where the "
                                       "first frame first fits")
                            .arg(*first)));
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
    QCOMPARE(runLimited(old + QStringList{folder.filePath("d.png")}).exitCode, 0);
    const ProcessRun locked = runProgram("chattr", {"+i", folder.path()});
    if (!locked)
        QSKIP(qPrintable("this file system does not allow chattr +i: " + locked.err));

    const Run run = runLimited(arguments + QStringList{folder.filePath("d.png")});
    QVERIFY2(!run.crashed && run.exitCode == 0, qPrintable(run.err));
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
        if (runProgram(TEXTPROBE, {}, limited(high)).exitCode != 0) {
            qWarning("the probe needs more than 700 MiB");
            return 0;
        }
        while (high - low > 1) {
            const int middle = (low + high) / 2;
            const Run probe = runProgram(TEXTPROBE, {}, limited(middle));
            (probe ? high : low) = middle;
        }
        qInfo("a Qt program that writes text starts in %d MiB", high);
        lowestLimitMiB = high;
    }
    return lowestLimitMiB;
}

void TestLimits::framesUnderMemoryLimits_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<bool>("onTwo"); // the edge's two sides run again on 2 processors
    QTest::newRow("1024 pixels") << 1024 << false;
    QTest::newRow("4096 pixels, and on 2 processors") << 4096 << true;
}

// The simulator's frames under limits from the least a Qt program starts in up to the
// 1300 MiB that the largest frame needs with room to spare: exit 0 or exit 1 with "not
// enough memory", never a signal or a hang (the image conversions once waited for ever on
// threads that could not start, and fewer processors start fewer threads), and nothing left
// in the folder but whole frames. The edge is found by halving.
void TestLimits::framesUnderMemoryLimits()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer reserves more address space than any limit here");
#endif
    QFETCH(int, side);
    QFETCH(bool, onTwo);
    constexpr int kMaxMiB = 1300;
    QVERIFY(lowestLimit() > 0);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList frames{"--size", QString::number(side), "--dpi", "150",
                             "--dual", "--simulate",          "0.5",   "--at",
                             "0,1",    dir.filePath("s.png")};
    const auto probe = [&](int limit, int cpus, bool &succeeded) {
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            QVERIFY(QFile::remove(dir.filePath(name)));
        const Run run = runLimited(frames, limit, cpus);
        const QString at = QStringLiteral("at %1 MiB on %2 processors: ")
                               .arg(limit)
                               .arg(cpus > 0 ? QString::number(cpus) : QStringLiteral("all")) +
                           run.err;
        QVERIFY2(!run.crashed, qPrintable(at));
        QVERIFY2(run.exitCode == 0 || run.exitCode == 1, qPrintable(at));
        const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        succeeded = run.exitCode == 0;
        if (succeeded)
            QCOMPARE(left, QStringList({"s-1.png", "s-2.png"}));
        else {
            QVERIFY2(run.err.contains("not enough memory"), qPrintable(at));
            QVERIFY2(left.isEmpty() || left == QStringList{"s-1.png"}, qPrintable(at));
        }
        for (const QString &name : left)
            QVERIFY2(QImage(dir.filePath(name)).size() == QSize(side, side), qPrintable(at + name));
    };
    const std::optional<int> edge = edgeByHalving(
        lowestLimitMiB, kMaxMiB, [&](int limit, bool &succeeded) { probe(limit, 0, succeeded); });
    if (!edge)
        return;
    qInfo("%d-pixel frames are written from %d MiB on", side, *edge);
    if (onTwo) {
        bool succeeded = false;
        for (const int limit : {*edge - 1, *edge, kMaxMiB}) {
            if (limit < lowestLimitMiB)
                continue;
            probe(limit, 2, succeeded);
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY2(succeeded, "no frames on 2 processors even at the highest limit");
    }
}

QTEST_GUILESS_MAIN(TestLimits)
#include "tst_limits.moc"
