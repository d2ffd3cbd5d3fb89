#pragma once
// Every limit and default of the test-tone meter, declared once: the engine, the command lines,
// the window and the help texts read them from here.

#include <array>
#include <cmath>
#include <optional>

namespace meter {

// The test record's nominal tone, Hz.
constexpr double kLowestToneHz = 100;
constexpr double kHighestToneHz = 20000;
constexpr double kDefaultToneHz = 3150;
// The tones test records and tapes carry, for the check of the record's standard. 1500 Hz is a
// 3000 Hz tape played at half speed.
constexpr std::array<double, 6> kCommonToneHz = {3150, 3000, 1000, 315, 300, 1500};

// The platter's nominal speed, rpm.
constexpr double kLowestRpm = 1;
constexpr double kHighestRpm = 200;
constexpr double kDefaultRpm = 100.0 / 3.0;

// A platter further off than this is broken or on the wrong speed: a carrier that far from the
// nominal tone but within it of another common tone is read as that tone's test record.
constexpr double kPlausibleSpeedPercent = 3;

// Input sample rates the meter reads, Hz.
constexpr double kLowestSampleRate = 8000;
constexpr double kHighestSampleRate = 192000;

// The carrier is looked for within this share of the nominal tone (±10 %).
constexpr double kToneWindow = 0.10;
// A tone and its search window must lie below half the sample rate.
constexpr bool toneFitsRate(double toneHz, double sampleRate)
{
    return toneHz * (1 + kToneWindow) < sampleRate / 2;
}

// A speed error under this is no error at all: the meter resolves a few ppm, so a figure
// under 5 ppm (0.0005 %) says nothing about the platter. A finer threshold would call the
// meter's own noise "fast" or "slow"; the sound card's clock is usually worse still.
constexpr double kOnSpeedPercent = 0.0005;

// The tolerance the verdict judges against, percent either way; the user may set it.
constexpr double kDefaultTolerancePercent = 0.1;
constexpr double kLowestTolerancePercent = 0.01;
constexpr double kHighestTolerancePercent = 5;

// Clipping: samples at or above kClipLevel of full scale that stay flat for kClipFlatSamples
// samples in a row (a converter's or a file's flat tops), or any sample beyond full scale. A
// clean sine that merely reaches full scale is not clipped.
constexpr float kClipLevel = 0.98f;
constexpr int kClipFlatSamples = 3;

// Settling and reading times, seconds.
constexpr double kSteadySeconds = 0.5; // a tone steady this long opens a segment
constexpr double kSettleSeconds = 2;   // a segment's filters settle this long (at least)
constexpr double kMinimumSeconds = 5;  // a 2σ reading needs this much settled tone
constexpr double kGapSeconds = 0.1;    // tone missing this long ends a segment
constexpr double kNoisyBelowDb = 25;   // tone-to-rest ratio under which a reading is noisy

// What the speed over the last whole turn says against a tolerance.
enum class Verdict {
    Listening, // no whole turn heard yet
    OnSpeed,   // within the tolerance
    TurnUp,    // slow by more than the tolerance
    TurnDown,  // fast by more than the tolerance
};

constexpr Verdict verdict(std::optional<double> speedErrorPercent, double tolerancePercent)
{
    if (!speedErrorPercent)
        return Verdict::Listening;
    const double e = *speedErrorPercent;
    const double tolerance =
        tolerancePercent > kOnSpeedPercent ? tolerancePercent : kOnSpeedPercent;
    if (e > tolerance)
        return Verdict::TurnDown;
    if (e < -tolerance)
        return Verdict::TurnUp;
    return Verdict::OnSpeed;
}

// Speed from lock-groove clicks: the time between clicks is one turn.
constexpr double kClickPeriodTolerance = 0.10; // the clicks' period within ±10 % of the nominal
constexpr int kClickMinimumTurns = 3;          // a mean, a scatter and a drift need 3 turns
// Periods looked for, as shares of the nominal turn: wide enough to recognise a record
// played at another standard speed (78 against 33⅓ is 2.35 times) and say so.
constexpr double kClickShortestPeriod = 0.4;
constexpr double kClickLongestPeriod = 2.5;

} // namespace meter
