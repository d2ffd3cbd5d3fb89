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
