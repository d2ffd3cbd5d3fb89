#include "spectrum.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace meter {

namespace {

constexpr double kSpectrumTargetHz = 500;
constexpr int kMaxPeaks = 5;
constexpr double kSmallestLine = 1e-5; // 0.001 %: finer lines are no concern of a turntable

const char *const kMultiples[] = {"",
                                  "once a turn",
                                  "twice a turn",
                                  "three times a turn",
                                  "four times a turn",
                                  "five times a turn",
                                  "six times a turn",
                                  "seven times a turn",
                                  "eight times a turn",
                                  "nine times a turn",
                                  "ten times a turn"};

} // namespace

DeviationSpectrum::DeviationSpectrum(double tickRate)
    : m_tickRate(tickRate), m_step(std::max(1, int(tickRate / kSpectrumTargetHz))),
      m_window(kSpectrumLength), m_powerSum(kSpectrumLength / 2 + 1, 0.0), m_fft(kSpectrumLength)
{
}

void DeviationSpectrum::onSample(double value)
{
    m_window.push(float(value));
    if (!m_window.full())
        return;
    // The first whole window counts at once, then one every half window.
    if (m_windows > 0 && ++m_sinceWindow < kSpectrumLength / 2)
        return;
    m_sinceWindow = 0;
    const std::vector<double> power = m_fft.hannPower(m_window.ordered());
    for (std::size_t k = 0; k < power.size(); ++k)
        m_powerSum[k] += power[k];
    ++m_windows;
}

void DeviationSpectrum::into(Measurement &m, double scale, double turnHz) const
{
    const double rate = m_tickRate / m_step;
    std::vector<double> power;
    std::size_t window = kSpectrumLength;
    if (m_windows > 0) {
        power = m_powerSum;
        for (double &p : power)
            p /= m_windows;
    } else {
        window = m_window.size();
        if (double(window) < 2 * rate) // two seconds at least for a spectrum worth showing
            return;
        power = m_fft.hannPower(m_window.ordered());
    }
    // The step average that made the spectrum's samples dimmed the higher lines: undo it.
    const auto boxcar = [&](double hz) {
        const double x = std::numbers::pi * hz / m_tickRate;
        return x == 0 ? 1.0 : std::sin(m_step * x) / (m_step * std::sin(x));
    };
    const double binHz = rate / double(kSpectrumLength);
    const double coherent = 0.5 * double(window); // Σ of the Hann window
    const std::size_t first = std::size_t(std::ceil(0.1 / binHz));
    const std::size_t last = std::min(power.size() - 2, std::size_t(200 / binHz));
    std::vector<double> amplitude(power.size(), 0.0);
    for (std::size_t k = first; k <= last; ++k) {
        amplitude[k] = scale * 2 * std::sqrt(power[k]) / coherent / boxcar(double(k) * binHz);
        m.spectrum.push_back({double(k) * binHz, 100 * amplitude[k]});
    }

    // Lines: local maxima well above the floor, apart from stronger ones' side lobes.
    std::vector<double> sorted(amplitude.begin() + long(first), amplitude.begin() + long(last) + 1);
    std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
    const double floor = sorted[sorted.size() / 2];
    std::vector<std::size_t> candidates;
    for (std::size_t k = first; k <= last; ++k)
        if (amplitude[k] > amplitude[k - 1] && amplitude[k] >= amplitude[k + 1] &&
            amplitude[k] > 10 * floor && amplitude[k] >= kSmallestLine)
            candidates.push_back(k);
    std::sort(candidates.begin(), candidates.end(),
              [&](std::size_t a, std::size_t b) { return amplitude[a] > amplitude[b]; });
    const std::size_t lobe = 4 * ((kSpectrumLength + window - 1) / window);
    std::vector<std::size_t> taken;
    for (const std::size_t k : candidates) {
        if (int(taken.size()) == kMaxPeaks || amplitude[k] < amplitude[candidates[0]] / 30)
            break;
        if (std::any_of(taken.begin(), taken.end(),
                        [&](std::size_t t) { return (k > t ? k - t : t - k) <= lobe; }))
            continue;
        taken.push_back(k);
        const Line line = lineAt(power, k, kSpectrumLength, window, rate);
        Peak peak{line.hz, 100 * scale * line.amplitude / boxcar(line.hz), std::nullopt};
        const long multiple = std::lround(line.hz / turnHz);
        // Half the window's resolution: a line's frequency is found far closer than that.
        const double tolerance = 0.5 * rate / double(window) + 0.005 * line.hz;
        if (multiple >= 1 && multiple <= 10 &&
            std::abs(line.hz - double(multiple) * turnHz) <= tolerance)
            peak.source = kMultiples[multiple];
        m.peaks.push_back(peak);
    }
}

} // namespace meter
