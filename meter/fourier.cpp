/*
 * Turns a block of real samples into a Hann-windowed power spectrum, and reads one line's
 * frequency and amplitude out of such a spectrum. The transform keeps its kissfft plan and work
 * buffers between calls and overwrites them each time, so calls on one object must not overlap.
 * Reading a line needs only the powers, but also both the transform length and the count of
 * samples windowed, as the scaling depends on the two.
 */
#include "fourier.h"

#include <algorithm>
#include <cmath>
#include <kissfft/kiss_fftr.h>
#include <numbers>
#include <stdexcept>

namespace meter {

struct RealFft::Plan
{
    kiss_fftr_cfg cfg = nullptr;
    std::vector<kiss_fft_scalar> in;
    std::vector<kiss_fft_cpx> out;
    std::vector<float> window;
    ~Plan() { kiss_fftr_free(cfg); }
};

RealFft::RealFft(std::size_t length) : m_length(length), m_plan(std::make_unique<Plan>())
{
    // kissfft's real transform returns null for an odd length too, so that also ends in bad_alloc.
    m_plan->cfg = kiss_fftr_alloc(int(length), 0, nullptr, nullptr);
    if (!m_plan->cfg)
        throw std::bad_alloc();
    m_plan->in.resize(length);
    m_plan->out.resize(length / 2 + 1);
}

RealFft::~RealFft() = default;
RealFft::RealFft(RealFft &&) noexcept = default;
RealFft &RealFft::operator=(RealFft &&) noexcept = default;

std::vector<double> RealFft::hannPower(std::span<const float> samples)
{
    const std::size_t n = std::min(samples.size(), m_length);
    // Zero-pads a block shorter than the transform; otherwise the last call's samples would remain
    // behind it.
    std::fill(m_plan->in.begin(), m_plan->in.end(), 0.0f);
    if (m_plan->window.size() != n) { // the window of the last length asked, kept
        m_plan->window.resize(n);
        // Dividing by n, not n - 1, makes the window periodic, as hannEnergy assumes: n = 4 gives
        // 0, 0.5, 1, 0.5, whose squares sum to 1.5 = 0.375 * 4.
        for (std::size_t i = 0; i < n; ++i)
            m_plan->window[i] =
                float(0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(n)));
    }
    for (std::size_t i = 0; i < n; ++i)
        m_plan->in[i] = m_plan->window[i] * samples[i];
    kiss_fftr(m_plan->cfg, m_plan->in.data(), m_plan->out.data());
    std::vector<double> power(m_plan->out.size());
    for (std::size_t k = 0; k < power.size(); ++k) {
        const double re = m_plan->out[k].r, im = m_plan->out[k].i;
        power[k] = re * re + im * im;
    }
    return power;
}

double hannEnergy(std::size_t n)
{
    return 0.375 * double(n); // Σ (½ − ½ cos)² over whole periods
}

Line lineAt(std::span<const double> power, std::size_t k, std::size_t fftLength,
            std::size_t windowLength, double rate)
{
    const double binHz = rate / double(fftLength);
    double offset = 0;
    if (k > 0 && k + 1 < power.size() && power[k - 1] > 0 && power[k + 1] > 0 && power[k] > 0) {
        // The vertex of a parabola through the three log powers: logs 0, 2, 1 give -0.5 / -3,
        // about 0.17 bin towards the stronger neighbour.
        const double a = std::log(power[k - 1]), b = std::log(power[k]), c = std::log(power[k + 1]);
        const double denominator = a - 2 * b + c;
        if (denominator < 0)
            offset = std::clamp(0.5 * (a - c) / denominator, -0.5, 0.5);
    }
    // The Hann main lobe spans ±2 bins of the unpadded window; zero padding widens it.
    const std::size_t half = 2 * ((fftLength + windowLength - 1) / windowLength);
    // Starts at bin 1 at the lowest, so the mean in bin 0 never counts towards a line.
    const std::size_t first = k > half ? k - half : 1;
    const std::size_t last = std::min(power.size() - 1, k + half);
    double lobe = 0;
    for (std::size_t i = first; i <= last; ++i)
        lobe += power[i];
    // A sine of amplitude A puts A² N Σw² / 4 into the positive half of the spectrum.
    const double amplitude = std::sqrt(4 * lobe / (double(fftLength) * hannEnergy(windowLength)));
    return {(double(k) + offset) * binHz, amplitude};
}

} // namespace meter
