#pragma once
// Test tones made from the physics: x(t) = A sin φ(t) with
//   φ(t) = 2π f0 ((1 + e) t + r t² / 2 − Σ aᵢ cos(2π fᵢ t) / (2π fᵢ)),
// the tone f0 played at a speed error e, a speed drifting by r per second and sine
// modulations of peak aᵢ (relative) at fᵢ; white noise for a given signal-to-noise ratio.

#include <cmath>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

struct Modulation
{
    double hz = 0;
    double peak = 0; // relative: 0.001 is 0.1 %
};

struct Tone
{
    double rate = 48000;
    double seconds = 10;
    double hz = 3150;
    double amplitude = 0.5;
    double speedError = 0;     // relative
    double driftPerSecond = 0; // relative speed change per second
    std::vector<Modulation> modulations;
    std::optional<double> snrDb; // noise power under the tone's power
    int bits = 0;                // quantise to this many bits (0: leave as float)
};

inline std::vector<float> makeTone(const Tone &tone)
{
    const double twoPi = 2 * std::numbers::pi;
    const auto n = std::size_t(std::llround(tone.seconds * tone.rate));
    std::vector<float> samples(n);
    std::mt19937_64 random(20261225);
    const double sigma =
        tone.snrDb ? tone.amplitude / std::sqrt(2.0) * std::pow(10.0, -*tone.snrDb / 20) : 0;
    std::normal_distribution<double> noise(0, sigma > 0 ? sigma : 1);
    const double scale = tone.bits > 0 ? std::ldexp(1.0, tone.bits - 1) - 1 : 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i) / tone.rate;
        double cycles = (1 + tone.speedError) * t + tone.driftPerSecond * t * t / 2;
        for (const Modulation &m : tone.modulations)
            cycles -= m.peak * std::cos(twoPi * m.hz * t) / (twoPi * m.hz);
        double x = tone.amplitude * std::sin(twoPi * tone.hz * cycles);
        if (sigma > 0)
            x += noise(random);
        if (scale > 0)
            x = std::round(x * scale) / scale;
        samples[i] = float(x);
    }
    return samples;
}
