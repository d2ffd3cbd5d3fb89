#include "settingsfile.h"

#include "identity.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <cmath>

namespace settings {

namespace {

// Whether the file at `path` reads as the lines of a settings file: UTF-8 text whose lines are
// blank, comments, [groups] or key=value. Qt tells a file it cannot parse only to the first
// QSettings that reads it after a change, so this is asked of the file itself, every time.
bool looksLikeSettings(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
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

} // namespace

QString filePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral(RINGLUME_APP_ID ".conf"));
}

std::unique_ptr<QSettings> open()
{
    auto file = std::make_unique<QSettings>(filePath(), QSettings::IniFormat);
    file->setFallbacksEnabled(false); // no system-wide file is mixed in
    return file;
}

QString problem(const QSettings &file)
{
    const QSettings::Status status =
        file.status() == QSettings::NoError && !looksLikeSettings(file.fileName())
            ? QSettings::FormatError
            : file.status();
    switch (status) {
    case QSettings::NoError:
        return {};
    case QSettings::FormatError:
        return QStringLiteral("The settings file %1 could not be read: it is not a settings "
                              "file. It is left as it is, and nothing is remembered.")
            .arg(QDir::toNativeSeparators(file.fileName()));
    case QSettings::AccessError:
        break;
    }
    return QStringLiteral("The settings file %1 could not be opened. It is left as it is, and "
                          "nothing is remembered.")
        .arg(QDir::toNativeSeparators(file.fileName()));
}

std::optional<double> readNumber(const QSettings &file, const QString &key)
{
    bool ok = false;
    const double value = file.value(key).toString().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> readInt(const QSettings &file, const QString &key)
{
    bool ok = false;
    const int value = file.value(key).toString().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<bool> readBool(const QSettings &file, const QString &key)
{
    const QString text = file.value(key).toString();
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

} // namespace settings
