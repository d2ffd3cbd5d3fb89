#pragma once
// Lock-groove recordings made from the physics: the stylus meets the same defect once a turn,
// at t_k = lead + k · 60 / rpm (+ a Gaussian timing jitter), and the cartridge rings. Each
// click is a short Gaussian impulse (σ of a sample or two) through the cartridge's resonance,
// h(u) = e^(−u/τ) sin(2π f u) for u ≥ 0 with τ = Q / (π f), evaluated in continuous time so
// that a click between two samples is the same click, shifted. White surface noise, its RMS
// so many dB under the click's peak, and a mains hum may be laid under it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

struct ClickTrain
{
    double rate = 48000;
    double rpm = 45.0; // the platter's true speed
    int turns = 30;    // clicks: turns + 1
    double lead = 0.5; // seconds before the first click
    double tail = 0.5; // and after the last
    double clickHz = 3000;
    double q = 5;
    double impulseSamples = 1.5;   // the impulse's σ, in samples
    double amplitude = 0.5;        // the click's peak
    std::optional<double> noiseDb; // surface noise's RMS under the click's peak
    double humAmplitude = 0;       // 50 Hz
    double jitterSeconds = 0;      // σ_t of the click times
    double driftPerMinute = 0;     // relative change of the speed a minute
    std::vector<int> missing;      // clicks left out, counted from 0
    std::vector<int> doubled;      // clicks heard twice
    double doubledAfter = 0.012;   // seconds: a bounce
    std::vector<double> crackle;   // clicks at these seconds besides
    std::uint64_t draw = 1;        // which draw of noise and jitter
};

struct MadeTrain
{
    std::vector<float> samples;
    std::vector<double> clickSeconds; // the true times, the doubled ones' first
};

// The click's shape at u seconds after its impulse's centre, peak 1 unscaled.
class ClickShape
{
public:
    ClickShape(const ClickTrain &train)
        : m_hz(train.clickHz), m_tau(train.q / (std::numbers::pi * train.clickHz)),
          m_sigma(train.impulseSamples / train.rate)
    {
        double peak = 0;
        for (double u = 0; u < 3 * m_tau; u += 1 / (64 * train.rate))
            peak = std::max(peak, std::abs(raw(u)));
        m_scale = 1 / peak;
    }
    double operator()(double u) const { return m_scale * raw(u); }
    double start() const { return -5 * m_sigma; }
    double end() const { return 12 * m_tau; }

private:
    // ∫ impulse(s) h(u − s) ds, summed on a grid fixed to the impulse, so the shape is one
    // function of u wherever the click falls on the sample grid.
    double raw(double u) const
    {
        constexpr int kSteps = 80;
        const double ds = 10 * m_sigma / kSteps;
        double sum = 0;
        for (int j = 0; j <= kSteps; ++j) {
            const double s = -5 * m_sigma + j * ds;
            const double v = u - s;
            if (v < 0)
                continue;
            const double impulse = std::exp(-0.5 * (s / m_sigma) * (s / m_sigma));
            sum += impulse * std::exp(-v / m_tau) * std::sin(2 * std::numbers::pi * m_hz * v);
        }
        return sum * ds;
    }

    double m_hz, m_tau, m_sigma, m_scale = 1;
};

inline double gaussian(std::mt19937_64 &random)
{
    // Box–Muller, so that the trains are the same with every standard library.
    const double u1 = (double(random() >> 11) + 0.5) / 9007199254740992.0;
    const double u2 = double(random() >> 11) / 9007199254740992.0;
    return std::sqrt(-2 * std::log(u1)) * std::cos(2 * std::numbers::pi * u2);
}

inline MadeTrain makeClickTrain(const ClickTrain &train)
{
    MadeTrain made;
    std::mt19937_64 random(train.draw);
    // The platter has turned f t (1 + r t / 2) times after t seconds at f turns a second and a
    // speed changing by r a second: click k comes where that is k.
    const double f = train.rpm / 60, r = train.driftPerMinute / 60;
    const auto turned = [&](int k) {
        return r == 0 ? k / f : (std::sqrt(1 + 2 * r * k / f) - 1) / r;
    };
    const double seconds = train.lead + turned(train.turns) + train.tail;
    made.samples.assign(std::size_t(std::llround(seconds * train.rate)), 0.0f);
    const ClickShape shape(train);
    const auto contains = [](const std::vector<int> &list, int k) {
        return std::find(list.begin(), list.end(), k) != list.end();
    };
    std::vector<double> sum(made.samples.size(), 0.0);
    const auto add = [&](double at) {
        const auto from = std::max(0LL, std::llround(std::ceil((at + shape.start()) * train.rate)));
        const auto to = std::min(static_cast<long long>(sum.size()),
                                 std::llround(std::floor((at + shape.end()) * train.rate)));
        for (long long n = from; n < to; ++n)
            sum[std::size_t(n)] += train.amplitude * shape(double(n) / train.rate - at);
    };
    for (int k = 0; k <= train.turns; ++k) {
        const double at = train.lead + turned(k) + train.jitterSeconds * gaussian(random);
        made.clickSeconds.push_back(at);
        if (contains(train.missing, k))
            continue;
        add(at);
        if (contains(train.doubled, k))
            add(at + train.doubledAfter);
    }
    for (const double at : train.crackle)
        add(at);
    const double noise = train.noiseDb ? train.amplitude * std::pow(10.0, -*train.noiseDb / 20) : 0;
    for (std::size_t n = 0; n < sum.size(); ++n) {
        double v = sum[n];
        if (noise > 0)
            v += noise * gaussian(random);
        if (train.humAmplitude > 0)
            v += train.humAmplitude * std::sin(2 * std::numbers::pi * 50 * double(n) / train.rate);
        made.samples[n] = float(v);
    }
    return made;
}
