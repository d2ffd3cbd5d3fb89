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
// buffers as fast as it can, and may then wait for the sound system to start it, which
// says nothing of the clock. The counts are fitted once they have come this long with no
// pause of more than kStartupPauseSeconds.
inline constexpr double kStartupSeconds = 1.0;
inline constexpr double kStartupPauseSeconds = 0.5;
// Counts this close together are one delivery made of several reads: the last of them
// says how far it went.
inline constexpr double kDeliverySeconds = 0.001;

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
    // come in time order; those of the start-up are left out.
    void add(double seconds, std::int64_t frames);

    // The clock as fitted so far; nothing before three counts past the start-up time.
    std::optional<ClockReading> reading() const;

private:
    void fit(double seconds, std::int64_t frames);
    std::optional<ClockReading> fitted() const;

    double m_nominal;
    double m_startup;
    std::optional<double> m_steadySince; // the start-up ends m_startup after it
    double m_lastSeconds = 0;
    // The delivery being read: its first count's time and its last count.
    std::optional<std::pair<double, std::int64_t>> m_delivery;
    // Sums about the first fitted count, of x = time since it and y = frames since it less
    // the nominal rate's worth, so that they stay small and exact.
    std::optional<std::pair<double, std::int64_t>> m_origin;
    std::size_t m_n = 0;
    double m_sx = 0, m_sy = 0, m_sxx = 0, m_sxy = 0, m_syy = 0, m_lastX = 0;
};

} // namespace timing
