#include "tone.h"

#include <cmath>
#include <numbers>
#include <random>

std::vector<float> makeTone(const Tone &tone)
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
        // The phase integral in turns of the nominal tone, the step's extra speed counted
        // from its moment on.
        double turns = (1 + tone.speedError) * t + tone.driftPerSecond * t * t / 2;
        if (tone.stepAt >= 0 && t > tone.stepAt)
            turns += (tone.stepError - tone.speedError) * (t - tone.stepAt);
        for (const Modulation &m : tone.modulations)
            turns -= m.peak * std::cos(twoPi * m.hz * t) / (twoPi * m.hz);
        // Whole cycles taken off before the sine keep its precision over minutes.
        const double cycles = tone.hz * turns;
        double x = tone.amplitude * std::sin(twoPi * (cycles - std::floor(cycles)));
        if (sigma > 0)
            x += noise(random);
        if (scale > 0)
            x = std::round(x * scale) / scale;
        samples[i] = float(x);
    }
    return samples;
}
