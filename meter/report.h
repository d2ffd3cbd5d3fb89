#pragma once
// A measurement in words and as JSON: the command line and the window's report say the same.

#include "meter.h"

#include <optional>
#include <string>
#include <vector>

namespace meter {

// Where the samples came from, for the report.
struct Source
{
    std::string file; // a path, or a device's name
    double sampleRate = 0;
    int channel = 1; // counted from 1
};

// Why a measurement holds no reading, in one line; nothing when it does.
std::optional<std::string> failure(const Measurement &m);
// Warnings that go with a reading, one line each (the advice below among them).
std::vector<std::string> warnings(const Measurement &m);
// "this looks like a 3000 Hz test record: choose 3000 Hz" when the carrier says so.
std::optional<std::string> standardAdvice(const Measurement &m);
// The verdict's words: "listening…", "on speed", "fast: turn the pitch down", ...
std::string verdictText(Verdict verdict);
// The readings as a few plain lines.
std::vector<std::string> textLines(const Measurement &m);
// One JSON object, in UTF-8: file (bytes that are not UTF-8 replaced by U+FFFD, and then the
// name as it stands in fileBytes, two hex digits a byte), sampleRate, seconds, channel, toneHz,
// carrierHz, speedErrorPercent, nominalRpm, rpm, driftPercentPerMinute, wowFlutter {weighted2Sigma,
// unweighted2Sigma, weightedRms, wowRms, flutterRms, splitHz}, nonFiniteSamples, peaks [{hz,
// percent, source}], segments [{startSeconds, endSeconds, carrierHz, speedErrorPercent,
// weighted2Sigma, unweighted2Sigma}] (null where a segment is too short for 2σ).
std::string json(const Measurement &m, const Source &source);

} // namespace meter
