#include "atomicwrite.h"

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
                return Target{path, false, 0};
            return systemReason(errno);
        }
        if (S_ISREG(info.st_mode))
            return Target{path, true, info.st_mode};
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

// A new file next to `target`, that no one else has opened; -1 and errno on failure.
int createTemporary(const Target &target, QByteArray *temporary)
{
    const QByteArray folder = folderOf(target.path);
    // "." + base + "." + 7 random letters must fit the 255 bytes a name may have: a long
    // base is cut, which only makes a clash with another save likelier, and that is retried.
    const QByteArray base = target.path.mid(target.path.lastIndexOf('/') + 1).left(kMaxBaseBytes);
    // A replaced file keeps its mode; it is private until then. A new one follows the umask.
    const mode_t mode = target.exists ? S_IRUSR | S_IWUSR : 0666;
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        *temporary = folder + "/." + base + '.' +
                     QByteArray::number(QRandomGenerator::global()->generate(), 36);
        const int fd =
            ::open(temporary->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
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

std::optional<QString> unwritableTarget(const QString &path)
{
    const auto resolved = resolve(path);
    if (const auto *reason = std::get_if<QString>(&resolved))
        return *reason;
    return std::nullopt;
}

std::optional<WriteFailure> writeFileAtomically(const QString &path, QByteArrayView bytes)
{
    const auto resolved = resolve(path);
    if (const auto *reason = std::get_if<QString>(&resolved))
        return WriteFailure{*reason};
    const auto &target = std::get<Target>(resolved);

    QByteArray temporary;
    const int fd = createTemporary(target, &temporary);
    if (fd < 0) {
        const int error = errno;
        if (target.exists && (error == EACCES || error == EPERM))
            return writeInPlace(target, bytes, error);
        return WriteFailure{systemReason(error)};
    }
    int error = writeAll(fd, bytes);
    if (error == 0 && target.exists && ::fchmod(fd, target.mode & 07777) != 0)
        error = errno;
    if (error == 0)
        error = syncAndClose(fd);
    else
        ::close(fd);
    if (error == 0 && ::rename(temporary.constData(), target.path.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        return WriteFailure{systemReason(error)};
    }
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
