#pragma once
// A sound card's sample clock measured against a reference clock: the frames it has taken
// or delivered, counted at times read from the reference, fitted by a straight line whose
// slope is the card's true rate.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

namespace timing {

// Seconds left out at the start of a run: a stream starts by filling (or emptying) its
// buffers as fast as it can, which says nothing of the clock.
inline constexpr double kStartupSeconds = 1.0;

// A measured clock: how far the card's rate lies from its nominal rate, in parts per
// million (positive: fast), with the standard error of that figure.
struct ClockReading
{
    double ppm = 0;
    double uncertaintyPpm = 0;
    double seconds = 0;     // the span of reference time fitted
    std::size_t points = 0; // the counts fitted
};

class SampleClockFit
{
public:
    explicit SampleClockFit(double nominalRate, double startupSeconds = kStartupSeconds);

    // `frames` had been delivered in all when the reference clock read `seconds`. Counts
    // come in time order; those within the start-up time of the first are left out.
    void add(double seconds, std::int64_t frames);

    // The clock as fitted so far; nothing before three counts past the start-up time.
    std::optional<ClockReading> reading() const;

private:
    double m_nominal;
    double m_startup;
    std::optional<double> m_firstSeconds;
    // Sums about the first fitted count, of x = time since it and y = frames since it less
    // the nominal rate's worth, so that they stay small and exact.
    std::optional<std::pair<double, std::int64_t>> m_origin;
    std::size_t m_n = 0;
    double m_sx = 0, m_sy = 0, m_sxx = 0, m_sxy = 0, m_syy = 0, m_lastX = 0;
};

} // namespace timing
