#include "simulateframes.h"

#include "discfile.h"
#include "discgeometry.h"
#include "ringplan.h"
#include "strobesimulator.h"

#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

namespace {

QString failure(const QString &path, const QString &reason)
{
    return QStringLiteral("Could not save the frame to \u201c%1\u201d: %2.")
        .arg(QDir::toNativeSeparators(path), reason);
}

} // namespace

QString frameFileName(const QString &file, int index, int count)
{
    if (count <= 1)
        return file;
    const QFileInfo info(file);
    const QString name = info.completeBaseName() + QLatin1Char('-') + QString::number(index + 1) +
                         QLatin1Char('.') + info.suffix();
    return info.path() == QLatin1String(".") && !file.startsWith(QLatin1String("./"))
               ? name
               : info.dir().filePath(name);
}

bool writeSimulatedFrames(const ExportRequest &request, QString *error)
{
    const SimulateRequest &simulate = *request.simulate;
    const strobe::DiscDescription disc = request.disc();
    const strobe::DiscPlan plan = strobe::planDisc(disc.selection, disc.customRpm);
    simulator::StrobeSimulator engine;
    // The very pixels of the disc's image file.
    if (plan.rings.empty() || !engine.setDisc(output::discImage(disc, request.options))) {
        *error = failure(request.file, QStringLiteral("there is not enough memory"));
        return false;
    }
    // The platter runs at the first ring's speed, off by the error asked for.
    engine.setPlatterRpm(plan.rings.front().rpm * (1 + simulate.speedError / 100));
    simulator::Light settings;
    settings.pulseMs = simulate.flashMs;
    engine.setLight(simulator::lightFor(disc.selection.lamp, disc.selection.mainsHz, settings));

    const QByteArray format = output::fileKindFor(request.file)->imageFormat;
    const int count = int(simulate.seconds.size());
    for (int i = 0; i < count; ++i) {
        const QString path = frameFileName(request.file, i, count);
        QImage frame = engine.frame(simulate.seconds[i]);
        const int perMetre = strobe::dotsPerMetre(request.options.dpi);
        frame.setDotsPerMeterX(perMetre);
        frame.setDotsPerMeterY(perMetre);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            *error = failure(path, file.errorString());
            return false;
        }
        QImageWriter writer(&file, format);
        if (!writer.write(frame)) {
            *error = failure(path, writer.errorString());
            return false;
        }
        if (!file.commit()) {
            *error = failure(path, file.errorString());
            return false;
        }
    }
    return true;
}
