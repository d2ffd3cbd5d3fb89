#include "settingsfile.h"

#include "atomicwrite.h"
#include "identity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace settings {

namespace {

// A settings file holds a few hundred lines at most: a larger one is not ours, and reading it
// would only cost the start its time and memory.
constexpr qint64 kMaxFileBytes = qint64(1) << 20;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Whether `bytes` read as the lines of a settings file: UTF-8 text whose lines are blank,
// comments, [groups] or key=value. Qt tells a file it cannot parse only to the first QSettings
// that reads it after a change, so this is asked of the bytes themselves, every time.
bool looksLikeSettings(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (utf8.hasError() || text.contains(QChar(0)))
        return false;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') ? !line.endsWith(u']') : !line.contains(u'='))
            return false;
    }
    return true;
}

// What reading the file found: its bytes, or why it was not read.
struct Reading
{
    QByteArray bytes;
    QString why;
    bool readOnly = false;
};

// Reads `fd`, a regular file, refusing it once it holds kMaxFileBytes.
Reading readBounded(int fd, const struct stat &info)
{
    const QString tooLarge =
        QObject::tr("it holds %1 bytes or more, and a settings file is less than 1 MiB");
    if (info.st_size >= kMaxFileBytes)
        return {{}, tooLarge.arg(info.st_size)};
    QByteArray bytes(kMaxFileBytes, Qt::Uninitialized);
    qsizetype total = 0;
    while (total < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + total, size_t(bytes.size() - total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {{}, systemReason(errno)};
        if (got == 0)
            break;
        total += got;
    }
    if (total >= kMaxFileBytes) // it grew while it was read
        return {{}, tooLarge.arg(total)};
    bytes.truncate(total);
    return {bytes, {}};
}

Reading readFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info
    {
    };
    if (::lstat(name.constData(), &info) != 0)
        return {{}, errno == ENOENT ? QString() : systemReason(errno)};
    // A device, a pipe, a folder or a loop of links is never opened: opening some of them
    // waits, and reading others never ends.
    if (const std::optional<QString> why = output::unwritableTarget(path))
        return {{}, *why};
    if (::stat(name.constData(), &info) != 0) {
        if (errno == ENOENT)
            return {{},
                    QObject::tr("it is a symbolic link that points nowhere: %1 does not exist")
                        .arg(QDir::toNativeSeparators(QFileInfo(path).symLinkTarget()))};
        return {{}, systemReason(errno)};
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {{}, systemReason(errno)};
    Reading reading;
    if (::fstat(fd, &info) != 0)
        reading.why = systemReason(errno);
    else if (!S_ISREG(info.st_mode)) // replaced since it was looked at
        reading.why = QObject::tr("it is not a regular file");
    else
        reading = readBounded(fd, info);
    ::close(fd);
    // A file that no one may write was made so on purpose: it is kept as it is.
    reading.readOnly = (info.st_mode & 0222) == 0 || ::access(name.constData(), W_OK) != 0;
    return reading;
}

QString notRemembered(const QString &path, const QString &what)
{
    return QObject::tr("The settings file %1 %2. It is left as it is, and choices made now are "
                       "not remembered.")
        .arg(QDir::toNativeSeparators(path), what);
}

} // namespace

QString filePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral(RINGLUME_APP_ID ".conf"));
}

File::File() : m_path(filePath())
{
    const QString copy = m_copyFolder.filePath(QStringLiteral("settings.conf"));
    Reading reading = readFile(m_path);
    if (reading.why.isEmpty() && !looksLikeSettings(reading.bytes))
        reading.why = QObject::tr("it is not a settings file");
    if (reading.why.isEmpty() && !m_copyFolder.isValid())
        reading.why =
            QObject::tr("no private copy of it could be made in %1: %2")
                .arg(QDir::toNativeSeparators(QDir::tempPath()), m_copyFolder.errorString());
    if (reading.why.isEmpty() && !reading.bytes.isEmpty()) {
        QFile file(copy);
        if (!file.open(QIODevice::WriteOnly) || file.write(reading.bytes) != reading.bytes.size())
            reading.why =
                QObject::tr("no private copy of it could be made: %1").arg(file.errorString());
    }
    m_values = std::make_unique<QSettings>(copy, QSettings::IniFormat);
    m_values->setFallbacksEnabled(false); // no system-wide file is mixed in
    if (reading.why.isEmpty() && m_values->status() != QSettings::NoError)
        reading.why = QObject::tr("it is not a settings file");
    m_read = reading.bytes;
    m_readOnly = reading.readOnly;
    if (!reading.why.isEmpty())
        m_problem = QObject::tr("The settings file %1 could not be read: %2. It is left as it "
                                "is, and nothing is remembered.")
                        .arg(QDir::toNativeSeparators(m_path), reading.why);
}

QString File::save()
{
    if (!m_problem.isEmpty())
        return m_problem;
    m_values->sync();
    QFile copy(m_values->fileName());
    if (m_values->status() != QSettings::NoError ||
        (copy.exists() && !copy.open(QIODevice::ReadOnly)))
        return notRemembered(m_path, QObject::tr("could not be written: its private copy "
                                                 "could not be written"));
    if (!copy.isOpen())
        return {}; // nothing was set
    const QByteArray bytes = copy.readAll();
    if (bytes == m_read)
        return {};
    if (m_readOnly)
        return notRemembered(m_path, QObject::tr("is read-only"));
    const QString folder = QFileInfo(m_path).path();
    if (!QDir().mkpath(folder))
        return notRemembered(m_path, QObject::tr("could not be written: the folder %1 could "
                                                 "not be made")
                                         .arg(QDir::toNativeSeparators(folder)));
    if (const auto failed = output::writeFileAtomically(m_path, bytes))
        return notRemembered(
            m_path, QObject::tr("could not be written: %1").arg(output::describe(*failed)));
    m_read = bytes;
    return {};
}

std::unique_ptr<File> open()
{
    return std::make_unique<File>();
}

bool firstTelling(const QString &message)
{
    static QStringList told;
    if (told.contains(message))
        return false;
    told.append(message);
    return true;
}

} // namespace settings
