#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace output {

// What a write did when it failed.
struct WriteFailure
{
    QString reason;              // the system's reason, or what the target is
    bool damagedInPlace = false; // the file was being rewritten in place and may be incomplete
};

// The failure as a message says it: the reason, and that the file may now be incomplete
// when it was being rewritten in place.
QString describe(const WriteFailure &failure);

// Why `path` cannot be written at all, without touching it: only a regular file, a missing
// name, or a symbolic link that ends at one of those may be. Nothing when it may be.
std::optional<QString> unwritableTarget(const QString &path);

// Writes `bytes` to `path` whole or not at all: a file without a name in the target's folder
// gets every byte, the target's owner, group and mode (its owner and group as far as the
// system lets this process give them), is synced to the disk and only then named and renamed
// over the target, which a symbolic link keeps pointing at. Where the file system makes no unnamed
// files a named temporary file beside the target takes its place, removed if TERM, INT or HUP ends
// the process. On failure the target is as it was and no temporary file is left, with one
// exception: where the folder refuses a new file but the existing file may be written, the
// file is rewritten in place, and a failure then says that it may be incomplete.
std::optional<WriteFailure> writeFileAtomically(const QString &path, QByteArrayView bytes);

} // namespace output
