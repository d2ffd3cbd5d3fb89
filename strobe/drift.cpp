#include "drift.h"

#include "parsers.h"

#include <QLocale>
#include <cmath>

namespace strobe {

namespace {

using Real = long double;

constexpr double kOnSpeedPercent = 0.05; // below this the advice is to leave the pitch
constexpr Real kCentsPerOctave = 1200;

// "+0.250", "-4.35", "0.000": a sign on all but what rounds to zero.
QString signedFixed(double value, int decimals)
{
    const QString text = QString::number(std::abs(value), 'f', decimals);
    if (text.count(u'0') + text.count(u'.') == text.size())
        return text;
    return (value < 0 ? QLatin1Char('-') : QLatin1Char('+')) + text;
}

} // namespace

std::optional<SpeedReading> readDrift(const RingPlan &ring, double drift)
{
    SpeedReading reading;
    reading.platterRpm =
        platterRpmForDrift(standingRpm(ring), drift, ring.flashes, std::max(1, ring.pitches));
    if (!(reading.platterRpm > 0) || !std::isfinite(reading.platterRpm))
        return std::nullopt; // no error in percent or cents describes it
    const Real ratio = Real(reading.platterRpm) / ring.rpm;
    reading.errorPercent = static_cast<double>((ratio - 1) * 100);
    reading.cents = static_cast<double>(kCentsPerOctave * std::log2(ratio));
    return reading;
}

double visibleDriftLimit(const RingPlan &ring)
{
    return ring.flashes / 2;
}

std::optional<double> parseMainsFrequency(QStringView text, int nominalHz)
{
    const std::optional<double> hz = parseReal(text.trimmed());
    // A hair of slack, so that "49.80" typed is inside however it rounds.
    if (!hz || !(std::abs(*hz - nominalHz) <= kMainsDeviationHz + 1e-9))
        return std::nullopt;
    return hz;
}

RingPlan underMains(const RingPlan &ring, double measuredHz, int nominalHz)
{
    RingPlan flashing = ring;
    flashing.flashes = static_cast<double>(Real(ring.flashes) * measuredHz / nominalHz);
    return flashing;
}

ReadingUncertainty readingUncertainty(const RingPlan &ring, double drift, double seconds,
                                      std::optional<double> driftError, bool mainsGiven)
{
    const Real passing = Real(std::max(1, ring.pitches)) * ring.flashes; // k x F
    ReadingUncertainty spread;
    if (seconds > 0)
        spread.countingPercent = static_cast<double>(100 / (passing * seconds));
    // S' = standing x (1 + D / (k F)) = 60 (k F + D) / n, so an error in D moves S' by
    // dD / (k F + D) of itself.
    if (driftError && passing + drift > 0)
        spread.fitPercent = static_cast<double>(100 * Real(*driftError) / (passing + drift));
    if (!mainsGiven)
        spread.mainsPercent = kMainsUncertaintyPercent;
    return spread;
}

QString speedAdvice(double errorPercent)
{
    if (!(std::abs(errorPercent) >= kOnSpeedPercent))
        return QStringLiteral("On speed: leave the pitch as it is");
    // To the hundredth, as the error itself is shown beside it.
    const QString amount = QLocale::system().toString(std::abs(errorPercent), 'f', 2);
    return errorPercent > 0 ? QStringLiteral("%1 % fast: turn the pitch down").arg(amount)
                            : QStringLiteral("%1 % slow: turn the pitch up").arg(amount);
}

std::optional<TapRate> tapRate(std::span<const double> times)
{
    const auto m = static_cast<Real>(times.size());
    if (times.size() < 2)
        return std::nullopt;
    // Tap i at t_i: t = a + slope x i, over i = 0 .. m - 1.
    const Real meanI = (m - 1) / 2;
    Real meanT = 0;
    for (const double t : times)
        meanT += t;
    meanT /= m;
    Real sii = 0;
    Real sit = 0;
    for (std::size_t i = 0; i < times.size(); ++i) {
        const Real di = Real(i) - meanI;
        sii += di * di;
        sit += di * (times[i] - meanT);
    }
    const Real slope = sit / sii;
    if (!(slope > 0))
        return std::nullopt; // taps out of order, or all at one moment
    TapRate result;
    result.rate = static_cast<double>(1 / slope);
    if (times.size() >= 3) {
        Real residuals = 0;
        for (std::size_t i = 0; i < times.size(); ++i) {
            const Real r = times[i] - (meanT + slope * (Real(i) - meanI));
            residuals += r * r;
        }
        const Real slopeError = std::sqrt(residuals / (m - 2) / sii);
        // rate = 1 / slope, so its error is the slope's over slope squared.
        result.standardError = static_cast<double>(slopeError / (slope * slope));
    }
    return result;
}

std::optional<double> parseDrift(QStringView text)
{
    const qsizetype slash = text.indexOf(u'/');
    if (slash < 0)
        return std::nullopt;
    const std::optional<double> bands = parseReal(text.left(slash).trimmed());
    const std::optional<double> seconds = parseReal(text.mid(slash + 1).trimmed());
    if (!bands || !seconds || !(*seconds > 0))
        return std::nullopt;
    const double rate = *bands / *seconds;
    if (!std::isfinite(rate))
        return std::nullopt;
    return rate;
}

QString readingLine(const SpeedReading &reading)
{
    return QStringLiteral("%1 rpm, %2 %, %3 cents")
        .arg(QString::number(reading.platterRpm, 'f', 3), signedFixed(reading.errorPercent, 3),
             signedFixed(reading.cents, 2));
}

} // namespace strobe
