#include "levelhistogram.h"

#include <cmath>

namespace meter {

namespace {

// Bins from 1e-9 to 10 (relative deviation) at 0.05 % steps: a reading's own error from the
// binning stays under 0.025 %.
constexpr double kLowest = 1e-9;
constexpr double kStep = 1.0005;
const double kLogStep = std::log(kStep);
const int kBins = int(std::ceil(std::log(10 / kLowest) / kLogStep));

} // namespace

LevelHistogram::LevelHistogram() : m_bins(std::size_t(kBins), 0) {}

void LevelHistogram::add(double value)
{
    ++m_count;
    const double magnitude = std::abs(value);
    if (!(magnitude >= kLowest)) {
        ++m_below;
        return;
    }
    const int bin = std::min(kBins - 1, int(std::log(magnitude / kLowest) / kLogStep));
    ++m_bins[std::size_t(bin)];
}

double LevelHistogram::exceeded(double share) const
{
    if (m_count == 0)
        return 0;
    // Walk down from the top until `share` of the values lie above; interpolate in that bin.
    const double target = share * double(m_count);
    double above = 0;
    for (int bin = kBins - 1; bin >= 0; --bin) {
        const double inBin = double(m_bins[std::size_t(bin)]);
        if (above + inBin >= target && inBin > 0) {
            const double fraction = (target - above) / inBin; // from the bin's top
            return kLowest * std::exp(kLogStep * (bin + 1 - fraction));
        }
        above += inBin;
    }
    return 0;
}

} // namespace meter
