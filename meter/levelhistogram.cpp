#include "levelhistogram.h"

#include <bit>
#include <cmath>

namespace meter {

namespace {

// A bin is a float's exponent and the top 11 bits of its mantissa: 2048 bins an octave, each
// at most 0.05 % wide, from 1e-9 to 10 (relative deviation), found without a logarithm.
constexpr int kShift = 12;
constexpr float kLowest = 1e-9f;
constexpr float kHighest = 10.0f;
const std::uint32_t kFirst = std::bit_cast<std::uint32_t>(kLowest) >> kShift;
const std::uint32_t kLast = std::bit_cast<std::uint32_t>(kHighest) >> kShift;

double lowerEdge(std::uint32_t bin)
{
    return std::bit_cast<float>((bin + kFirst) << kShift);
}

} // namespace

LevelHistogram::LevelHistogram() : m_bins(kLast - kFirst + 1, 0) {}

void LevelHistogram::add(double value)
{
    ++m_count;
    const float magnitude = std::min(std::abs(float(value)), kHighest);
    const std::uint32_t key = std::bit_cast<std::uint32_t>(magnitude) >> kShift;
    // Values under the first bin (zero among them) count towards the total only.
    if (key >= kFirst)
        ++m_bins[key - kFirst];
}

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
