#pragma once
// The deviation spectrum of a segment: a Welch average of Hann-windowed, half-overlapping
// stretches of the unweighted deviation, decimated from the tick rate by a step average, and
// the strongest lines in it named by the turn they follow.

#include "fourier.h"
#include "meter.h"
#include "ring.h"

#include <cstddef>
#include <vector>

namespace meter {

constexpr std::size_t kSpectrumLength = 8192; // points of the deviation spectrum (16 s)

class DeviationSpectrum
{
public:
    DeviationSpectrum(double tickRate);

    // One unweighted deviation a tick.
    void add(double value)
    {
        m_sum += value;
        if (++m_count == m_step) {
            onSample(m_sum / m_count);
            m_sum = 0;
            m_count = 0;
        }
    }

    // The spectrum and its lines into m, every amplitude times scale; turnHz names the lines.
    void into(Measurement &m, double scale, double turnHz) const;

private:
    void onSample(double value);

    double m_tickRate;
    int m_step;
    double m_sum = 0;
    int m_count = 0;
    Ring<float> m_window; // the last kSpectrumLength samples
    std::size_t m_sinceWindow = 0;
    std::vector<double> m_powerSum;
    int m_windows = 0;
    mutable RealFft m_fft;
};

} // namespace meter
