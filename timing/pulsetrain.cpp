#include "pulsetrain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace timing {

namespace {

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

} // namespace

double maxPulseMs(double rate)
{
    return 500.0 / rate;
}

double defaultPulseMs(double rate)
{
    return std::max(kMinPulseMs, 1000.0 / rate * kDefaultPulseFraction);
}

std::optional<std::string> pulseRefusal(double rate, double pulseMs)
{
    if (!(rate >= kMinPulseRate && rate <= kMaxPulseRate))
        return "the flash rate must be from " + number(kMinPulseRate) + " to " +
               number(kMaxPulseRate) + " a second, not " + number(rate);
    if (!(pulseMs >= kMinPulseMs && pulseMs <= maxPulseMs(rate)))
        return "the pulse must be from " + number(kMinPulseMs) + " ms to half a period (" +
               number(maxPulseMs(rate)) + " ms at " + number(rate) + " a second), not " +
               number(pulseMs) + " ms";
    return std::nullopt;
}

PulseTrain::PulseTrain(double rate, double pulseMs, int sampleRate)
    : m_rate(rate), m_sampleRate(sampleRate),
      m_width(std::max<std::int64_t>(1, std::llround(pulseMs / 1000.0 * sampleRate)))
{
    if (pulseRefusal(rate, pulseMs) || sampleRate < kMinSampleRate || sampleRate > kMaxSampleRate)
        throw std::invalid_argument("a pulse train outside its limits");
}

std::int64_t PulseTrain::pulseStart(std::int64_t k) const
{
    // k x fs is a whole number, exact in a double far beyond any run; one division then
    // gives the nearest double to k fs / R, which is exact whenever that is a half.
    return std::llround(double(k) * m_sampleRate / m_rate);
}

std::int64_t PulseTrain::pulseAtOrBefore(std::int64_t sample) const
{
    auto k = std::int64_t(std::floor(double(sample) * m_rate / m_sampleRate));
    while (pulseStart(k) > sample)
        --k;
    while (pulseStart(k + 1) <= sample)
        ++k;
    return k;
}

void PulseTrain::render(std::int64_t first, std::span<float> out, float high) const
{
    std::fill(out.begin(), out.end(), 0.0f);
    const auto end = first + std::int64_t(out.size());
    for (std::int64_t k = pulseAtOrBefore(first); pulseStart(k) < end; ++k) {
        const std::int64_t from = std::max(first, pulseStart(k));
        const std::int64_t to = std::min(end, pulseStart(k) + m_width);
        for (std::int64_t i = from; i < to; ++i)
            out[std::size_t(i - first)] = high;
    }
}

} // namespace timing
