#pragma once
// Test tones made from the physics: x(t) = A sin φ(t) with
//   φ(t) = 2π f0 ((1 + e) t + r t² / 2 − Σ aᵢ cos(2π fᵢ t) / (2π fᵢ)),
// the tone f0 played at a speed error e, a speed drifting by r per second and sine
// modulations of peak aᵢ (relative) at fᵢ; a step to another speed error at a given moment;
// white noise for a given signal-to-noise ratio.

#include <optional>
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
    double speedError = 0;     // relative: 0.001 is 0.1 % fast
    double driftPerSecond = 0; // relative speed change per second
    std::vector<Modulation> modulations{};
    std::optional<double> snrDb{}; // noise power under the tone's power
    int bits = 0;                  // quantise to this many bits (0: leave as float)
    // A step in speed: from `stepAt` seconds on, the speed error is `stepError` instead.
    double stepAt = -1;
    double stepError = 0;
};

std::vector<float> makeTone(const Tone &tone);
