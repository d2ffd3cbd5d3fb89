#pragma once

#include <QSettings>
#include <QString>
#include <memory>
#include <optional>

// The program's one settings file, for every window that remembers something between runs
// (presets, the print preview, the meter): an INI file named after the application ID in the
// user's configuration folder ($XDG_CONFIG_HOME, else ~/.config).
namespace settings {

// Where the file lives. Worked out at each call, so that a test pointing XDG_CONFIG_HOME at
// a folder of its own is heard.
QString filePath();

// The file, opened for reading and writing. Nothing is written until a value is set.
std::unique_ptr<QSettings> open();

// What is wrong with the file as `file` read it, in words for the user; empty when it read
// well (or is not there yet). A file with a problem is never written, so that what the user
// or another program put there is left as it was.
QString problem(const QSettings &file);

// A value under `key` as the program writes it: a finite number, a whole number, true or
// false. Nothing when the file holds anything else there ("banana" is not true, "nan" not a
// number), so that a value another program wrote is never taken for one of ours.
std::optional<double> readNumber(const QSettings &file, const QString &key);
std::optional<int> readInt(const QSettings &file, const QString &key);
std::optional<bool> readBool(const QSettings &file, const QString &key);

} // namespace settings
