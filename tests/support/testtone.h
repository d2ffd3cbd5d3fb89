#pragma once

#include <QString>
#include <vector>

// Tones made from the physics for the live tests: x(t) = A sin φ(t), with
// φ(t) = 2π f0 ((1 + e) t − Σ a_i cos(2π f_i t) / (2π f_i)) for a speed error e and
// modulations of relative peak a_i at f_i.
namespace testtone {

struct Modulation
{
    double hz = 0;
    double peak = 0; // relative: 0.001 is 0.1 %
};

struct Tone
{
    double toneHz = 3150;
    double speedError = 0; // relative: 0.001 is 0.1 % fast
    std::vector<Modulation> modulations;
    double amplitude = 0.5;
    // A step in speed: from `stepAt` seconds on, the speed error is `stepError` instead.
    double stepAt = -1;
    double stepError = 0;
};

std::vector<float> samples(const Tone &tone, int sampleRate, double seconds);

// Writes a mono 32-bit float WAV file (as paplay reads it); false when it cannot.
bool writeWav(const QString &path, const std::vector<float> &samples, int sampleRate);

} // namespace testtone
