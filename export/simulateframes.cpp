#include "simulateframes.h"

#include "atomicwrite.h"
#include "discfile.h"
#include "discgeometry.h"
#include "discpicture.h"
#include "ringplan.h"
#include "signalcleanup.h"
#include "strobesimulator.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <new>
#include <optional>

namespace {

constexpr qsizetype kMaxNameBytes = 255; // of one name in a folder

QString quotedNames(const QStringList &paths)
{
    QStringList quoted;
    for (const QString &path : paths)
        quoted.append(QStringLiteral("\u201c%1\u201d").arg(QDir::toNativeSeparators(path)));
    return quoted.join(QStringLiteral(", "));
}

QString failure(const QString &path, const QString &reason)
{
    return QStringLiteral("Could not save the frame to \u201c%1\u201d: %2.")
        .arg(QDir::toNativeSeparators(path), reason);
}

// A failure in the middle of a set says which frames are there and which are not.
QString failure(const QStringList &paths, qsizetype done, const QString &path,
                const QString &reason)
{
    QString text = failure(path, reason);
    if (paths.size() <= 1)
        return text;
    text += done == 0 ? QStringLiteral(" No frame was written")
                      : QStringLiteral(" Written: %1").arg(quotedNames(paths.first(done)));
    // The list splits at `done`, so the failing frame counts as not written. With three paths and
    // done = 1, the first is named as written and the other two as not written.
    return text + QStringLiteral("; not written: %1.").arg(quotedNames(paths.sliced(done)));
}

// The frames from `from` up to `to`: one, two, or the first and the last.
QString frameRange(const QStringList &paths, qsizetype from, qsizetype to)
{
    const QString first = quotedNames({paths[from]});
    if (to - from == 1)
        return first;
    return first + (to - from == 2 ? QStringLiteral(" and ") : QStringLiteral(" to ")) +
           quotedNames({paths[to - 1]});
}

// What a signal that ends the process while frame `done` is saved says: which frames of the
// set are new and which are as they were. The one being saved may have its new bytes in place
// already, its folder not yet synced.
QByteArray signalNote(const QStringList &paths, qsizetype done)
{
    QString text = QStringLiteral("ringlume-export: stopped by a signal while saving %1, which is "
                                  "either new or as it was")
                       .arg(frameRange(paths, done, done + 1));
    if (done > 0)
        text += QStringLiteral("; new: %1").arg(frameRange(paths, 0, done));
    if (done + 1 < paths.size())
        text += QStringLiteral("; as they were, or not there: %1")
                    .arg(frameRange(paths, done + 1, paths.size()));
    return (text + QStringLiteral(".\n")).toUtf8();
}

// Why the set cannot be written under its names, found before any frame is drawn: a set
// is never left half old and half new for a name that could never be written.
std::optional<QString> namesRefusal(const QString &file, const QStringList &paths)
{
    // Numbering ".png" would give "-1.png", as its base name is empty. A single frame is exempt
    // because it keeps the name given.
    if (paths.size() > 1 && QFileInfo(file).completeBaseName().isEmpty())
        return QStringLiteral("Could not save the frames to \u201c%1\u201d: the numbered frames "
                              "need a name before the extension, as in \u201cframe.png\u201d.")
            .arg(QDir::toNativeSeparators(file));
    for (const QString &path : paths) {
        // Measured on the encoded, numbered name: a 254-byte name passes alone, but as the first
        // of a set it gains "-1", reaches 256 bytes and is refused.
        if (QFile::encodeName(QFileInfo(path).fileName()).size() > kMaxNameBytes)
            return failure(path, QStringLiteral("the name is longer than the %1 bytes a file "
                                                "name may have")
                                     .arg(kMaxNameBytes));
        if (const std::optional<QString> problem = output::unwritableTarget(path))
            return failure(path, *problem);
    }
    return std::nullopt;
}

// One frame as its file's bytes; nothing, with `reason`, when it cannot be encoded.
std::optional<QByteArray> encoded(const QImage &frame, const QByteArray &format, QString *reason)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!output::writeImage(buffer, format, frame, reason))
        return std::nullopt;
    buffer.close();
    return buffer.data();
}

} // namespace

// The index counts from 0 and the names from 1: "out/disc.v2.png" with index 0 of 3 becomes
// "out/disc.v2-1.png". Only the last suffix is split off, and a single frame keeps its name
// untouched.
QString frameFileName(const QString &file, int index, int count)
{
    if (count <= 1)
        return file;
    const QFileInfo info(file);
    const QString name = info.completeBaseName() + QLatin1Char('-') + QString::number(index + 1) +
                         QLatin1Char('.') + info.suffix();
    // QFileInfo gives "." as the path of a bare name too, so the prefix is tested to add "./" only
    // where the user typed it.
    return info.path() == QLatin1String(".") && !file.startsWith(QLatin1String("./"))
               ? name
               : info.dir().filePath(name);
}

bool writeSimulatedFrames(const ExportRequest &request, QString *error)
{
    const SimulateRequest &simulate = *request.simulate;
    const int count = int(simulate.seconds.size());
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths.append(frameFileName(request.file, i, count));
    if (const std::optional<QString> refusal = namesRefusal(request.file, paths)) {
        *error = *refusal;
        return false;
    }

    const QString memory = QStringLiteral("there is not enough memory for the frames");
    qsizetype done = 0;
    try {
        const strobe::DiscDescription disc = request.disc();
        const strobe::DiscPlan plan = strobe::planDisc(disc.selection, disc.customRpm);
        simulator::StrobeSimulator engine;
        // The picture the window's simulator turns, at the file's size and resolution.
        if (plan.rings.empty() ||
            !engine.setDisc(simulator::discPicture(disc, request.options.size, request.options.dpi,
                                                   strobe::kTextDpi, request.options.extras))) {
            *error = failure(paths, 0, paths.front(), memory);
            return false;
        }
        // The platter runs at the target speed (the first ring's; with --dual not its 45.113), off
        // by the error asked for.
        engine.setPlatterRpm(plan.rings.front().rpm * (1 + simulate.speedError / 100));
        simulator::Light settings;
        settings.pulseMs = simulate.flashMs;
        engine.setLight(simulator::lightFor(disc.selection.lamp, disc.selection.mainsHz, settings));

        const QByteArray format = output::fileKindFor(request.file)->imageFormat;
        const int perMetre = strobe::dotsPerMetre(request.options.dpi);
        QImage frame;
        output::SaidOnSignal note;
        for (; done < count; ++done) {
            const QString &path = paths[done];
            note.say(signalNote(paths, done));
            engine.render(simulate.seconds[done], frame);
            if (frame.isNull()) {
                *error = failure(paths, done, path, memory);
                return false;
            }
            frame.setDotsPerMeterX(perMetre);
            frame.setDotsPerMeterY(perMetre);
            QString reason;
            const std::optional<QByteArray> bytes = encoded(frame, format, &reason);
            if (!bytes) {
                *error = failure(paths, done, path, reason);
                return false;
            }
            if (const auto failed = output::writeFileAtomically(path, *bytes)) {
                *error = failure(paths, done, path, output::describe(*failed));
                return false;
            }
        }
    } catch (const std::bad_alloc &) {
        *error = failure(paths, done, paths[std::min<qsizetype>(done, count - 1)], memory);
        return false;
    }
    return true;
}
