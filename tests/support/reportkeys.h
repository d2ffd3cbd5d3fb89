#pragma once
// The keys of the meter's JSON report, which ringlume-measure prints and the meter window
// saves, in the order QJsonObject::keys() gives them.

#include <QStringList>

inline const QStringList kMeterReportKeys{
    "carrierHz", "channel",    "driftPercentPerMinute",
    "file",      "nominalRpm", "nonFiniteSamples",
    "peaks",     "rpm",        "sampleRate",
    "seconds",   "segments",   "speedErrorPercent",
    "toneHz",    "wowFlutter",
};
