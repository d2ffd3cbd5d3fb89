#include "atomicwrite.h"
#include "runtool.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

mode_t modeOf(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

// The file a save leaves behind: its name, its mode, and what a full disk does to it.
class TestAtomicWrite : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }
    void longestNames_data();
    void longestNames();
    void modes_data();
    void modes();
    void ownerKept_data();
    void ownerKept();
    void inPlaceOnAFullDisk();

private:
    std::unique_ptr<QTemporaryDir> dir;
};

void TestAtomicWrite::longestNames_data()
{
    QTest::addColumn<int>("length"); // of the name, in bytes
    QTest::addColumn<bool>("exists");
    for (const int length : {246, 247, 255})
        for (const bool exists : {false, true})
            QTest::addRow("%d bytes, %s", length, exists ? "replaced" : "new") << length << exists;
}

// Every name the file system takes can be saved, whatever the temporary file is called.
void TestAtomicWrite::longestNames()
{
    QFETCH(int, length);
    QFETCH(bool, exists);
    const QString name = QString(length - 4, u'd') + ".png";
    const QString path = dir->filePath(name);
    if (exists)
        QVERIFY(put(path, "old"));
    const auto failed = output::writeFileAtomically(path, "new");
    QVERIFY2(!failed, failed ? qPrintable(failed->words) : "");
    QCOMPARE(contents(path), QByteArray("new"));
    QCOMPARE(entries(dir->path()), QStringList{name});
}

void TestAtomicWrite::modes_data()
{
    QTest::addColumn<int>("oldMode"); // -1: no file yet
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("expected");
    QTest::newRow("replaced, group may read") << 0640 << 022 << 0640;
    QTest::newRow("replaced, all may write") << 0666 << 077 << 0666;
    QTest::newRow("new, umask 022") << -1 << 022 << 0644;
    QTest::newRow("new, umask 077") << -1 << 077 << 0600;
}

// A replaced file keeps its mode whatever the umask; a new one gets the umask's.
void TestAtomicWrite::modes()
{
    QFETCH(int, oldMode);
    QFETCH(int, umask);
    QFETCH(int, expected);
    const QString path = dir->filePath("disc.bmp");
    if (oldMode >= 0) {
        QVERIFY(put(path, "old"));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(oldMode)), 0);
    }
    const mode_t before = ::umask(mode_t(umask));
    const auto restore = qScopeGuard([before] { ::umask(before); });
    QVERIFY(!output::writeFileAtomically(path, "new"));
    QCOMPARE(int(modeOf(path)), expected);
}

void TestAtomicWrite::ownerKept_data()
{
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("the file") << false;
    QTest::newRow("a symbolic link to it") << true;
}

// Another user's file replaced by the superuser is still theirs, as cp leaves it; through a
// link, the file it points at is, and the link stays a link.
void TestAtomicWrite::ownerKept()
{
    QFETCH(bool, throughLink);
    if (geteuid() != 0)
        QSKIP("giving a file to another user needs root");
    constexpr uid_t owner = 54321;
    constexpr gid_t group = 54322;
    const QString path = dir->filePath("theirs.png");
    QVERIFY(put(path, "old"));
    const QByteArray name = QFile::encodeName(path);
    QCOMPARE(::chown(name.constData(), owner, group), 0);
    QCOMPARE(::chmod(name.constData(), 0640), 0);
    const QString link = dir->filePath("link.png");
    QCOMPARE(::symlink(name.constData(), QFile::encodeName(link).constData()), 0);

    QVERIFY(!output::writeFileAtomically(throughLink ? link : path, "new"));
    struct stat info
    {
    };
    QCOMPARE(::stat(name.constData(), &info), 0);
    QCOMPARE(info.st_uid, owner);
    QCOMPARE(info.st_gid, group);
    QCOMPARE(info.st_mode & 07777, mode_t(0640));
    QCOMPARE(contents(path), QByteArray("new"));
    QCOMPARE(::lstat(QFile::encodeName(link).constData(), &info), 0);
    QVERIFY(S_ISLNK(info.st_mode));
}

// A file rewritten in place, in a folder that takes no new file, on a disk too full for
// the new bytes: the space is asked for first, so the old file stays whole.
void TestAtomicWrite::inPlaceOnAFullDisk()
{
    if (geteuid() != 0)
        QSKIP("mounting a small file system and locking a folder need root");
    const QString folder = dir->filePath("small");
    QVERIFY(QDir().mkpath(folder));
    const ProcessRun mount =
        runProgram("mount", {"-t", "tmpfs", "-o", "size=256k", "tmpfs", folder});
    if (!mount)
        QSKIP(qPrintable("this machine does not allow mounting a tmpfs: " + mount.err));
    const auto unmount = qScopeGuard([&] {
        runProgram("chattr", {"-i", folder});
        runProgram("umount", {folder});
    });
    const QString path = QDir(folder).filePath("disc.bmp");
    const QByteArray old(1000, 'x');
    QVERIFY(put(path, old));
    const ProcessRun locked = runProgram("chattr", {"+i", folder});
    if (!locked)
        QSKIP(qPrintable("this file system does not allow chattr +i: " + locked.err));

    const auto failed = output::writeFileAtomically(path, QByteArray(512 * 1024, 'n'));
    QVERIFY(failed);
    QCOMPARE(failed->words, QStringLiteral("No space left on device"));
    QVERIFY(failed->what != output::kRewrittenInPlace);
    QCOMPARE(contents(path), old);
    QCOMPARE(entries(folder), QStringList{"disc.bmp"});
}

QTEST_GUILESS_MAIN(TestAtomicWrite)
#include "tst_atomicwrite.moc"
