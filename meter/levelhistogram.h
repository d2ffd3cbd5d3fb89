#pragma once
// The distribution of a deviation's absolute value in fine logarithmic bins, so that the level
// it exceeds a given share of the time can be read without keeping the samples.

#include <cstdint>
#include <vector>

namespace meter {

class LevelHistogram
{
public:
    LevelHistogram();

    void add(double value);
    // The level that |value| exceeded `share` of the time (0.05 for the 2σ reading).
    double exceeded(double share) const;
    std::uint64_t count() const { return m_count; }

private:
    std::vector<std::uint64_t> m_bins;
    std::uint64_t m_count = 0;
    std::uint64_t m_below = 0; // values under the first bin, zero included
};

} // namespace meter
