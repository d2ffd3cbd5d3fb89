#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// The program's one settings file, for every window that remembers something between runs
// (presets, the print preview, the meter): an INI file named after the application ID in the
// user's configuration folder ($XDG_CONFIG_HOME, else ~/.config).
namespace settings {

// Where the file lives. Worked out at each call, so that a test pointing XDG_CONFIG_HOME at
// a folder of its own is heard.
QString filePath();

// The file as it was when opened. It is read only when it is a regular file (or a symbolic
// link to one) of less than 1 MiB that reads as a settings file; anything else is never opened
// for reading or writing, so that a device, a pipe or a foreign file stays as it was. Its
// values are held in a private copy that QSettings reads and writes; save() puts them back
// through the atomic writer, so that the file is replaced whole, or not at all.
class File
{
public:
    File();
    File(const File &) = delete;
    File &operator=(const File &) = delete;

    QSettings &values() { return *m_values; }
    const QSettings &values() const { return *m_values; }
    QString fileName() const { return m_path; }

    // Why the file was not read, in words for the user; empty when it read well or is not
    // there yet. A file with a problem is never written.
    const QString &problem() const { return m_problem; }

    // Writes what was set to the file, when it differs from what was read. Empty, or why the
    // file was not written, in words for the user.
    QString save();

private:
    QString refusal(const QString &why) const;

    QString m_path;
    QString m_problem;
    bool m_readOnly = false;
    QByteArray m_read; // the file's bytes as opened
    QTemporaryDir m_copyFolder;
    std::unique_ptr<QSettings> m_values;
};

std::unique_ptr<File> open();

// Whether `message` about the settings file is told for the first time in this run; from now
// on it counts as told. A file that cannot be read or written is said once, not at every
// choice a window remembers.
bool firstTelling(const QString &message);

} // namespace settings
