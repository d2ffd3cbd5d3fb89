#pragma once
// The wow and flutter statistics of a stretch of deviation: 2σ levels from fine histograms and
// energies for the RMS figures. Values are relative to whatever reference the caller uses; the
// readings are scaled once, when asked, so that the reference may be refined afterwards.

#include "levelhistogram.h"

#include <algorithm>
#include <cmath>

namespace meter {

struct WowFlutter
{
    double weighted2Sigma = 0; // relative, not percent
    double unweighted2Sigma = 0;
    double weightedRms = 0;
    double wowRms = 0;
    double flutterRms = 0;
};

class DeviationStatistics
{
public:
    void add(double weighted, double unweighted, double wow, double flutter)
    {
        m_weightedLevels.add(weighted);
        m_unweightedLevels.add(unweighted);
        m_weightedEnergy += weighted * weighted;
        m_wowEnergy += wow * wow;
        m_flutterEnergy += flutter * flutter;
        ++m_count;
    }

    // Takes back values added before (the stretch after a segment's end, seen late).
    void remove(double weighted, double unweighted, double wow, double flutter)
    {
        if (m_count == 0)
            return;
        m_weightedLevels.remove(weighted);
        m_unweightedLevels.remove(unweighted);
        m_weightedEnergy = std::max(0.0, m_weightedEnergy - weighted * weighted);
        m_wowEnergy = std::max(0.0, m_wowEnergy - wow * wow);
        m_flutterEnergy = std::max(0.0, m_flutterEnergy - flutter * flutter);
        --m_count;
    }

    long long count() const { return m_count; }

    // Every figure multiplied by scale (the reference's ratio to the true mean).
    WowFlutter readings(double scale) const
    {
        if (m_count == 0)
            return {};
        const double n = double(m_count);
        return {scale * m_weightedLevels.exceeded(0.05), scale * m_unweightedLevels.exceeded(0.05),
                scale * std::sqrt(m_weightedEnergy / n), scale * std::sqrt(m_wowEnergy / n),
                scale * std::sqrt(m_flutterEnergy / n)};
    }

private:
    LevelHistogram m_weightedLevels;
    LevelHistogram m_unweightedLevels;
    double m_weightedEnergy = 0;
    double m_wowEnergy = 0;
    double m_flutterEnergy = 0;
    long long m_count = 0;
};

} // namespace meter
