#include "atomicwrite.h"

#include "signalcleanup.h"

#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>

namespace output {

namespace {

// As many links as the kernel follows before it gives ELOOP.
constexpr int kMaxLinks = 40;
constexpr int kTemporaryAttempts = 100;
constexpr qsizetype kMaxBaseBytes = 200;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe (FIFO)");
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

// The file a name ends at, after its symbolic links.
struct Target
{
    QByteArray path; // encoded, as the system sees it
    bool exists = false;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
};

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

std::variant<Target, QString> resolve(const QString &name)
{
    const QByteArray original = QFile::encodeName(name);
    QByteArray path = original;
    for (int links = 0; links <= kMaxLinks; ++links) {
        struct stat info
        {
        };
        if (::lstat(path.constData(), &info) != 0) {
            if (errno == ENOENT)
                return Target{path, false, 0, 0, 0};
            return systemReason(errno);
        }
        if (S_ISREG(info.st_mode))
            return Target{path, true, info.st_mode, info.st_uid, info.st_gid};
        if (!S_ISLNK(info.st_mode)) {
            const QString kind = kindOf(info.st_mode);
            if (path == original)
                return QStringLiteral("it is %1, not a regular file").arg(kind);
            return QStringLiteral("it leads to %1, %2, not a regular file")
                .arg(QFile::decodeName(path), kind);
        }
        QByteArray link(info.st_size > 0 ? info.st_size + 1 : 4096, Qt::Uninitialized);
        const ssize_t length = ::readlink(path.constData(), link.data(), link.size());
        if (length < 0)
            return systemReason(errno);
        link.truncate(length);
        path = link.startsWith('/') ? link : folderOf(path) + '/' + link;
    }
    return QStringLiteral("its symbolic links loop or go more than %1 deep").arg(kMaxLinks);
}

// Writes every byte to `fd`; a write that stores nothing is a failure.
int writeAll(int fd, QByteArrayView bytes)
{
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(std::min<qsizetype>(left, 1 << 30)));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : ENOSPC;
        data += written;
        left -= written;
    }
    return 0;
}

// Proves the bytes are on the disk: a file system that cannot sync a file says EINVAL.
int syncAndClose(int fd)
{
    int error = ::fsync(fd) != 0 && errno != EINVAL ? errno : 0;
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    return error;
}

QByteArray randomNameBeside(const Target &target)
{
    // "." + base + "." + 7 random letters must fit the 255 bytes a name may have: a long
    // base is cut, which only makes a clash with another save likelier, and that is retried.
    const QByteArray base = target.path.mid(target.path.lastIndexOf('/') + 1).left(kMaxBaseBytes);
    return folderOf(target.path) + "/." + base + '.' +
           QByteArray::number(QRandomGenerator::global()->generate(), 36);
}

// A replaced file keeps its mode; it is private until then. A new one follows the umask.
mode_t temporaryMode(const Target &target)
{
    return target.exists ? S_IRUSR | S_IWUSR : 0666;
}

// A new named file next to `target`, that no one else has opened; -1 and errno on failure.
int createTemporary(const Target &target, QByteArray *temporary)
{
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        *temporary = randomNameBeside(target);
        const int fd = ::open(temporary->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              temporaryMode(target));
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// The file system cannot make a file without a name.
bool noUnnamedFiles(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOENT;
}

// Gives the unnamed file `fd` a name beside `target`; -1 and errno on failure.
int linkTemporary(int fd, const Target &target, QByteArray *temporary)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        *temporary = randomNameBeside(target);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, temporary->constData(),
                     AT_SYMLINK_FOLLOW) == 0)
            return 0;
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

// The folder refuses a new file: rewrite the existing one where it is, when it lets us.
std::optional<WriteFailure> writeInPlace(const Target &target, QByteArrayView bytes,
                                         int folderError)
{
    const int fd = ::open(target.path.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return WriteFailure{systemReason(folderError)};
    // Reserving the space first keeps a full disk from cutting the old file short.
    int error = ::posix_fallocate(fd, 0, bytes.size());
    if (error == EOPNOTSUPP || error == EINVAL)
        error = 0;
    if (error != 0) {
        ::close(fd);
        return WriteFailure{systemReason(error)};
    }
    error = writeAll(fd, bytes);
    if (error == 0 && ::ftruncate(fd, bytes.size()) != 0)
        error = errno;
    if (error == 0)
        error = syncAndClose(fd);
    else
        ::close(fd);
    if (error != 0)
        return WriteFailure{systemReason(error), true};
    return std::nullopt;
}

} // namespace

QString describe(const WriteFailure &failure)
{
    if (!failure.damagedInPlace)
        return failure.reason;
    return failure.reason +
           QStringLiteral("; the file was being rewritten in place and may now be incomplete");
}

std::optional<QString> unwritableTarget(const QString &path)
{
    const auto resolved = resolve(path);
    if (const auto *reason = std::get_if<QString>(&resolved))
        return *reason;
    return std::nullopt;
}

namespace {

// The mode a replaced file is given: the target's, unless the new file could not be given
// the target's group, when the group's permissions become those of everyone else, so that
// the group the file has now gains nothing (as editors do).
mode_t keepOwner(int fd, const Target &target)
{
    // Only the superuser may give a file away; anyone may give it a group they belong to.
    if (::fchown(fd, target.owner, target.group) != 0)
        ::fchown(fd, uid_t(-1), target.group);
    struct stat now
    {
    };
    mode_t mode = target.mode & 07777;
    if (::fstat(fd, &now) == 0 && now.st_gid != target.group)
        mode = (mode & ~mode_t(S_ISGID | S_IRWXG)) | ((mode & S_IRWXO) << 3);
    return mode;
}

// The bytes in a file the folder does not list yet: written, given the target's owner,
// group and mode and synced. 0, or the error.
int fill(int fd, const Target &target, QByteArrayView bytes)
{
    int error = writeAll(fd, bytes);
    // The owner before the mode: a change of owner clears the set-user-ID bit.
    if (error == 0 && target.exists && ::fchmod(fd, keepOwner(fd, target)) != 0)
        error = errno;
    return error;
}

// Renames the temporary file over the target; on failure it is removed. 0, or the error.
int replace(const QByteArray &temporary, const Target &target)
{
    if (::rename(temporary.constData(), target.path.constData()) == 0)
        return 0;
    const int error = errno;
    ::unlink(temporary.constData());
    return error;
}

// The file is written without a name (O_TMPFILE), so that nothing of it is left if the
// process ends meanwhile; it is named only once whole and synced, and at once renamed over
// the target. -1 when the file system makes no unnamed files, else 0 or the error.
int writeUnnamed(const Target &target, QByteArrayView bytes)
{
    const int fd = ::open(folderOf(target.path).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                          temporaryMode(target));
    if (fd < 0)
        return noUnnamedFiles(errno) ? -1 : errno;
    int error = fill(fd, target, bytes);
    if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL)
        error = errno;
    if (error != 0) {
        ::close(fd);
        return error;
    }
    QByteArray temporary;
    if (linkTemporary(fd, target, &temporary) != 0) {
        error = errno;
        ::close(fd);
        return noUnnamedFiles(error) ? -1 : error; // no /proc: the named way
    }
    {
        const RemovedOnSignal guard(temporary);
        error = replace(temporary, target);
    }
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    return error;
}

// The same with a named temporary file, removed if a signal ends the process meanwhile.
int writeNamed(const Target &target, QByteArrayView bytes, bool *folderRefused)
{
    QByteArray temporary;
    const int fd = createTemporary(target, &temporary);
    if (fd < 0) {
        *folderRefused = errno == EACCES || errno == EPERM;
        return errno;
    }
    const RemovedOnSignal guard(temporary);
    int error = fill(fd, target, bytes);
    if (error == 0)
        error = syncAndClose(fd);
    else
        ::close(fd);
    if (error != 0) {
        ::unlink(temporary.constData());
        return error;
    }
    return replace(temporary, target);
}

} // namespace

std::optional<WriteFailure> writeFileAtomically(const QString &path, QByteArrayView bytes)
{
    const auto resolved = resolve(path);
    if (const auto *reason = std::get_if<QString>(&resolved))
        return WriteFailure{*reason};
    const auto &target = std::get<Target>(resolved);

    int error = writeUnnamed(target, bytes);
    bool folderRefused = error == EACCES || error == EPERM;
    if (error < 0)
        error = writeNamed(target, bytes, &folderRefused);
    if (error != 0 && folderRefused && target.exists)
        return writeInPlace(target, bytes, error);
    if (error != 0)
        return WriteFailure{systemReason(error)};
    // The file is in place under its name; syncing the folder only makes the rename last
    // through a crash, so its failure does not undo the save.
    if (const int folder =
            ::open(folderOf(target.path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return std::nullopt;
}

} // namespace output
