#include "discinfo.h"

#include "checkrings.h"
#include "lamp.h"
#include "ringplan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace exporter {

QByteArray discInfo(const strobe::DiscDescription &disc, const strobe::DiscPlan &plan,
                    double diameterMm, const std::optional<DriftInfo> &drift)
{
    QJsonArray rings;
    for (const strobe::RingPlan &ring : plan.rings) {
        // For a target of 45 rpm and a ring that stands still at 45.1, the deviation comes out as
        // about 0.222 %.
        QJsonObject entry{
            {"targetRpm", ring.rpm},
            {"bands", qint64(ring.wedges)},
            {"exactBands", ring.exactBands},
            {"pitchesPerFlash", ring.pitches},
            {"achievedRpm", ring.achievedRpm},
            // The ring as drawn: a ring with a gap stands still at its exact count.
            {"deviationPercent", (strobe::standingRpm(ring) / ring.rpm - 1) * 100},
            {"standingRpm", strobe::standingRpm(ring)},
            {"gap", !disc.selection.dualRing && ring.gapBands != 0},
        };
        if (!ring.label.isEmpty()) {
            entry["gap"] = true;
            entry["label"] = ring.label;
            entry["gapPitches"] = ring.gapBands;
            entry["flashesPerSecond"] = ring.flashes; // a lamp test ring's own rate
        }
        // Replaces the deviation worked out above with the one that the check ring was asked to
        // show.
        if (ring.checkDeviation)
            entry["deviationPercent"] = *ring.checkDeviation;
        rings.append(entry);
    }
    QJsonObject info{
        {"title", disc.title},
        {"flashesPerSecond", double(strobe::flashesPerSecond(disc.selection))},
        {"diameterMm", diameterMm},
        {"rings", rings},
    };
    // Without a drift the key is left out altogether, not written as null.
    if (drift)
        info["drift"] = QJsonObject{
            {"ring", drift->ring},
            {"bandsPerSecond", drift->bandsPerSecond},
            {"platterRpm", drift->reading.platterRpm},
            {"errorPercent", drift->reading.errorPercent},
            {"cents", drift->reading.cents},
            {"advice", strobe::speedAdvice(drift->reading.errorPercent)},
        };
    return QJsonDocument(info).toJson(QJsonDocument::Compact);
}

} // namespace exporter
