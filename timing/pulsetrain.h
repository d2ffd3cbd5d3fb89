#pragma once
// A train of short pulses for driving a strobe lamp from an audio output: pulse k starts at
// the sample nearest k / R seconds, worked out from k alone, so that the mean rate is exact
// to the output's clock over any length and no pulse is more than half a sample off.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace timing {

// The flash rates a train can have, in pulses a second, and the default: a mains lamp on
// 50 Hz flashes 100 times a second.
inline constexpr double kMinPulseRate = 10;
inline constexpr double kMaxPulseRate = 1000;
inline constexpr double kDefaultPulseRate = 100;
// The shortest pulse, in milliseconds; the longest is half a period.
inline constexpr double kMinPulseMs = 0.05;
// The default pulse, as a part of the period: what home-built quartz strobes use, short
// enough to keep the bands sharp.
inline constexpr double kDefaultPulseFraction = 1.0 / 60;
// The pulse's level, a little under full scale so that no converter clips it.
inline constexpr float kPulseLevel = 0.98f;
// The sample rates a train can be made for.
inline constexpr int kMinSampleRate = 8000;
inline constexpr int kMaxSampleRate = 192000;

// The longest pulse at `rate`, in milliseconds: half a period.
double maxPulseMs(double rate);
// The default pulse at `rate`, in milliseconds: kDefaultPulseFraction of a period, at least
// kMinPulseMs.
double defaultPulseMs(double rate);

// Why a rate and pulse width cannot make a train, in words for the user; nothing when they
// can.
std::optional<std::string> pulseRefusal(double rate, double pulseMs);

class PulseTrain
{
public:
    // A train of `rate` pulses a second, each `pulseMs` long, at `sampleRate`; the values
    // must pass pulseRefusal and the sample rate lie within its limits.
    PulseTrain(double rate, double pulseMs, int sampleRate);

    // The first sample of pulse k.
    std::int64_t pulseStart(std::int64_t k) const;
    // The pulse's length in samples, at least one.
    std::int64_t pulseSamples() const { return m_width; }

    // Fills `out` with the train from sample `first` on: `high` within a pulse, 0 elsewhere.
    void render(std::int64_t first, std::span<float> out, float high = kPulseLevel) const;

    double rate() const { return m_rate; }
    int sampleRate() const { return m_sampleRate; }

private:
    // The last pulse that starts at or before `sample`.
    std::int64_t pulseAtOrBefore(std::int64_t sample) const;

    double m_rate;
    int m_sampleRate;
    std::int64_t m_width;
};

} // namespace timing
