#include "levelhistogram.h"

#include <bit>
#include <cmath>

namespace meter {

namespace {

double lowerEdge(std::uint32_t bin)
{
    return std::bit_cast<float>((bin + LevelHistogram::kFirst) << LevelHistogram::kShift);
}

} // namespace

LevelHistogram::LevelHistogram() : m_bins(kLast - kFirst + 1, 0) {}

double LevelHistogram::exceeded(double share) const
{
    if (m_count == 0)
        return 0;
    // Walk down from the top until `share` of the values lie above; interpolate in that bin.
    const double target = share * double(m_count);
    double above = 0;
    for (std::size_t bin = m_bins.size(); bin-- > 0;) {
        const double inBin = m_bins[bin];
        if (above + inBin >= target && inBin > 0) {
            const double fromTop = (target - above) / inBin;
            const double low = lowerEdge(std::uint32_t(bin)),
                         high = lowerEdge(std::uint32_t(bin + 1));
            return high - fromTop * (high - low);
        }
        above += inBin;
    }
    return 0;
}

} // namespace meter
