#pragma once

#include "ringplan.h"

#include <QString>
#include <QStringView>
#include <optional>
#include <span>

namespace strobe {

// What a drifting ring says about the platter: its real speed and how far that is from the
// speed selected for the ring.
struct SpeedReading
{
    double platterRpm = 0;
    double errorPercent = 0; // (platter / selected - 1) x 100
    double cents = 0;        // 1200 x log2(platter / selected)
};

// The reading of ring `ring` seen drifting `drift` bands a second, positive with the
// rotation, negative against it; nothing when that drift would mean a platter standing still
// or turning backwards (k x flashes bands a second against the rotation, or more).
std::optional<SpeedReading> readDrift(const RingPlan &ring, double drift);

// The fastest a ring can be seen drifting, in bands a second either way: half a pitch a
// flash. A drift of a whole pitch a flash looks like none (a fine ring, moving k pitches a
// flash, stands still at k - 1 and k + 1 pitches as well), so a faster drift is seen as a
// slower one and a reading of it would be wrong.
double visibleDriftLimit(const RingPlan &ring);

// What to do about an error: "2.10 % fast: turn the pitch down", "0.44 % slow: turn the
// pitch up", "On speed: leave the pitch as it is" when it is below 0.05 %. Two decimals, as the
// error is shown, in the locale's decimal separator.
QString speedAdvice(double errorPercent);

// How far a measured mains frequency may lie from its nominal 50 or 60 Hz, in hertz: the
// grid's own limits, and a little more than a lamp-lit disc can tell apart.
inline constexpr double kMainsDeviationHz = 0.2;
// The mains frequency's usual wander when nobody measured it, in percent of the reading.
inline constexpr double kMainsUncertaintyPercent = 0.1;

// A typed mains frequency in hertz ("49.93"), read as parseReal reads it; nothing unless it
// lies within kMainsDeviationHz of `nominalHz`.
std::optional<double> parseMainsFrequency(QStringView text, int nominalHz);

// The ring as it flashes on mains of `measuredHz` instead of its nominal `nominalHz`: a lamp
// on the mains flashes faster or slower by the same ratio, so the speed its bands stand
// still at moves with it, while the speed it was drawn for stays.
RingPlan underMains(const RingPlan &ring, double measuredHz, int nominalHz);

// What a reading may be off by, in percent of the speed: the counting resolution
// 1 / (k x F x T) of a drift watched over T seconds, the tap fit's standard error, and the
// mains' wander when its frequency was not given.
struct ReadingUncertainty
{
    std::optional<double> countingPercent;
    std::optional<double> fitPercent;
    std::optional<double> mainsPercent;
};
// For `ring` (as it flashes, see underMains) read drifting `drift` bands a second over
// `seconds`, with the drift's standard error if the taps gave one.
ReadingUncertainty readingUncertainty(const RingPlan &ring, double drift, double seconds,
                                      std::optional<double> driftError, bool mainsGiven);

// The drift rate of taps at a mark, one tap a band: the reciprocal of the least-squares slope
// of the tap times (seconds) against the tap numbers, from two taps on; its standard error
// from three taps on, out of the fit's residuals.
struct TapRate
{
    double rate = 0; // bands a second
    std::optional<double> standardError;
};
std::optional<TapRate> tapRate(std::span<const double> times);

// A typed drift "BANDS/SECONDS", "-3/12.5": the bands that passed (negative against the
// rotation) over the seconds (above zero) it took, as bands a second; nothing when it does
// not read.
std::optional<double> parseDrift(QStringView text);

// The reading as one line: "44.887 rpm, -0.251 %, -4.35 cents", in ASCII, with a sign on
// all but what rounds to zero.
QString readingLine(const SpeedReading &reading);

} // namespace strobe
