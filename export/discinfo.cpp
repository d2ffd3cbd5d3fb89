#include "discinfo.h"

#include "lamp.h"
#include "ringplan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QByteArray discInfo(const strobe::DiscDescription &disc, double diameterMm)
{
    QJsonArray rings;
    for (const strobe::RingPlan &ring : strobe::planDisc(disc.selection, disc.customRpm).rings) {
        rings.append(QJsonObject{
            {"targetRpm", ring.rpm},
            {"bands", qint64(ring.wedges)},
            {"exactBands", ring.exactBands},
            {"pitchesPerFlash", ring.pitches},
            {"achievedRpm", ring.achievedRpm},
            {"deviationPercent", (ring.achievedRpm / ring.rpm - 1) * 100},
            {"gap", !disc.selection.dualRing && ring.gapBands != 0},
        });
    }
    const QJsonObject info{
        {"title", disc.title},
        {"flashesPerSecond", double(strobe::flashesPerSecond(disc.selection))},
        {"diameterMm", diameterMm},
        {"rings", rings},
    };
    return QJsonDocument(info).toJson(QJsonDocument::Compact);
}
