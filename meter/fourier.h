#pragma once
// A real FFT of one length with its Hann window: KissFFT behind a small value type.

#include <complex>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace meter {

class RealFft
{
public:
    explicit RealFft(std::size_t length);
    ~RealFft();
    RealFft(RealFft &&) noexcept;
    RealFft &operator=(RealFft &&) noexcept;

    std::size_t length() const { return m_length; }
    // |X_k|² for k = 0..length/2 of the first samples.size() samples under a Hann window of
    // that many samples, zero-padded to the length.
    std::vector<double> hannPower(std::span<const float> samples);

private:
    struct Plan;
    std::size_t m_length;
    std::unique_ptr<Plan> m_plan;
};

// Sum of the squared Hann window of n samples, to turn a line's power into its amplitude.
double hannEnergy(std::size_t n);

// A line found in a power spectrum: its frequency (interpolated) and its sine amplitude.
struct Line
{
    double hz = 0;
    double amplitude = 0;
};

// The line around bin k of a Hann power spectrum of `fftLength` bins over `windowLength`
// samples at rate: frequency by a parabola through the log powers, amplitude from the power of
// the main lobe (so it does not depend on where the line falls between bins).
Line lineAt(std::span<const double> power, std::size_t k, std::size_t fftLength,
            std::size_t windowLength, double rate);

} // namespace meter
