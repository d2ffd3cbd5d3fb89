#pragma once
// One segment of steady tone, from its demodulated ticks to its readings: the deviation filters
// (started from the mean of the first turn), the statistics once they settled, the turns, the
// spectrum and the profile over a turn. Everything relative is taken against the mixer and
// scaled to the segment's mean carrier when read, so it follows the carrier as it is refined.

#include "biquad.h"
#include "meter.h"
#include "spectrum.h"
#include "statistics.h"
#include "turns.h"

#include <array>
#include <optional>
#include <vector>

namespace meter {

// A demodulated tick as a segment takes it.
struct SegmentTick
{
    double phaseStep = 0;  // radians beyond the mixer over the tick
    double power = 0;      // the tone's power over the tick
    double inputPower = 0; // mean square of the input over the tick
    bool held = false;     // bridged over a disturbance: phase only, no statistics
};

class SegmentMeter
{
public:
    // firstStepTicks: the first history step is that short, so that the steps keep to the
    // input's own grid of history steps whichever tick the segment starts at.
    SegmentMeter(const Settings &settings, double tickRate, int historyStep, int firstStepTicks,
                 double mixHz, double startSeconds);

    void push(const SegmentTick &tick);
    // The unweighted deviation over each history step since the last call that ends after
    // `after` seconds of input, percent of the carrier, oldest first, into history; returns
    // where the last one ends (or `after`).
    double takeSteps(Ring<float> &history, double after);

    double startSeconds() const { return m_startSeconds; }
    double seconds() const { return double(m_ticks) / m_tickRate; } // of tone so far
    long long goodTicks() const { return m_good; }
    double tonePowerSum() const { return m_tonePower; }
    double inputPowerSum() const { return m_inputPower; }
    double meanTonePower() const { return m_good > 0 ? m_tonePower / double(m_good) : 0; }
    double meanInputPower() const { return m_good > 0 ? m_inputPower / double(m_good) : 0; }
    const Turns &turns() const { return m_turns; }

    double carrierHz() const;
    std::optional<double> turnSpeedErrorPercent() const;
    double speedErrorPercent() const;
    // Called once a history step: a change of speed beyond the tolerance (and beyond the
    // scatter of the turn speed so far) held for half a turn, and where it lies.
    std::optional<StepFit> pitchChange(double tolerancePercent);
    double toPercent(double offsetHz) const { return 100 * ((m_mixHz + offsetHz) / m_toneHz - 1); }

    // The segment ends at `seconds` into it, before the ticks it was given last: their
    // statistics are taken back and the carrier is read up to there.
    void endAt(double seconds);

    // The segment's readings into m (status, figures, spectrum, profile).
    void fill(Measurement &m) const;
    Segment summary() const;

private:
    struct Deviation
    {
        double value = 0; // relative to the mixer's frequency
        double phase = 0; // radians gained beyond the mixer up to this tick
        long long tick = 0;
        bool held = false;
    };
    void filter(const Deviation &d);
    void onHistoryStep(const Deviation &d);
    double scale() const { return m_mixHz / carrierHz(); }

    Settings m_settings;
    double m_tickRate;
    int m_historyStep;
    double m_mixHz;
    double m_toneHz;
    double m_startSeconds;
    double m_stepToDeviation;
    double m_filterStartSeconds;
    double m_settleSeconds;
    long long m_settleTicks;

    long long m_ticks = 0;
    long long m_good = 0;
    double m_phase = 0;
    double m_tonePower = 0;
    double m_inputPower = 0;
    bool m_filtersRunning = false;
    std::vector<Deviation> m_startTicks;

    Cascade<double> m_unweighted;
    Cascade<double> m_weighted;
    SplitFilter m_split; // wow below splitHz, flutter above

    DeviationStatistics m_statistics;
    struct Filtered // the figures counted, as the histograms keep them
    {
        long long tick = 0;
        float weighted = 0, unweighted = 0, wow = 0, flutter = 0;
    };
    Ring<Filtered> m_recent; // for endAt
    std::optional<double> m_endSeconds;
    DeviationSpectrum m_spectrum;
    Turns m_turns;

    double m_stepSum = 0;
    int m_stepCount = 0;
    int m_stepTarget;
    // The turn speed's scatter about the segment's mean while no change is seen (Welford)
    double m_scatterCount = 0, m_scatterMean = 0, m_scatterSum = 0;
    int m_excursionSteps = 0;
    struct Step
    {
        double endSeconds; // of input
        double value;
    };
    std::vector<Step> m_newSteps;
    std::array<double, kPolarBins> m_polarSum{};
    std::array<long long, kPolarBins> m_polarCount{};
};

} // namespace meter
