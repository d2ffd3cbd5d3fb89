#pragma once
// The distribution of a deviation's absolute value in fine logarithmic bins, so that the level
// it exceeds a given share of the time can be read without keeping the samples.

#include "check.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace meter {

class LevelHistogram
{
public:
    LevelHistogram();

    void add(double value)
    {
        // NaN is left out altogether; values under the first bin (zero among them) count
        // towards the total only, values over the last fall in the last. The comparisons are
        // written so that a NaN fails them too.
        if (std::isnan(value))
            return;
        ++m_count;
        const double magnitude = std::abs(value);
        if (!(magnitude >= kLowest))
            return;
        const float clamped = magnitude < kHighest ? float(magnitude) : kHighest;
        const std::uint32_t bin = (std::bit_cast<std::uint32_t>(clamped) >> kShift) - kFirst;
        RINGLUME_CHECK(bin < m_bins.size());
        ++m_bins[bin];
    }
    // Takes back a value added before.
    void remove(double value)
    {
        if (m_count == 0)
            return;
        --m_count;
        const float magnitude = std::min(std::abs(float(value)), kHighest);
        const std::uint32_t key = std::bit_cast<std::uint32_t>(magnitude) >> kShift;
        if (key >= kFirst && m_bins[key - kFirst] > 0)
            --m_bins[key - kFirst];
    }
    // The level that |value| exceeded `share` of the time (0.05 for the 2σ reading).
    double exceeded(double share) const;

    // A bin is a float's exponent and the top 11 bits of its mantissa: 2048 bins an octave,
    // each at most 0.05 % wide, from 1e-9 to 10 (relative deviation), found without a
    // logarithm.
    static constexpr int kShift = 12;
    static constexpr float kLowest = 1e-9f;
    static constexpr float kHighest = 10.0f;
    static constexpr std::uint32_t kFirst = std::bit_cast<std::uint32_t>(kLowest) >> kShift;
    static constexpr std::uint32_t kLast = std::bit_cast<std::uint32_t>(kHighest) >> kShift;

private:
    std::vector<std::uint32_t> m_bins;
    std::uint64_t m_count = 0;
};

} // namespace meter
