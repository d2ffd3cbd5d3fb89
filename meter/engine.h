#pragma once
// The meter's insides: where the tone is, its demodulation, the disturbances bridged within
// it and the segments it falls into. Meter wraps it; the parts are search.h (where the tone
// is), segmentmeter.h (one segment's readings) and its statistics, spectrum and turns.

#include "demodulator.h"
#include "meter.h"
#include "ring.h"
#include "search.h"
#include "segmentmeter.h"

#include <complex>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace meter {

class Engine
{
public:
    explicit Engine(const Settings &settings);

    void push(std::span<const float> samples);
    Measurement measurement() const;
    void setTolerancePercent(double percent) { m_settings.tolerancePercent = percent; }

private:
    struct Released
    {
        long long tick = 0;
        SegmentTick segmentTick;
    };

    void watchLevel(std::span<const float> samples);
    void search(std::span<const float> samples);
    void lockOn(const FoundTone &found);
    void demodulate(std::span<const float> samples);
    void onTick(const Tick &tick);
    void disturbed(const Tick &tick, bool bad, bool loud);
    void release(long long tick, const SegmentTick &segmentTick, std::complex<double> z);
    void startSegment(long long tick);
    void recordSegment(double endSeconds);
    void closeSegment(double endSeconds);
    void restartAt(const StepFit &fit);
    void speedPointsUpTo(double seconds, float value);
    double tickSeconds(long long tick) const;

    Settings m_settings;
    int m_decimation;
    double m_tickRate;
    int m_historyStep;
    double m_bandHz;
    long long m_levelTicks;
    long long m_calmNeeded;

    // Level and input
    double m_peak = 0;
    bool m_clipped = false;
    float m_lastSample = 0;
    int m_flatRun = 0;
    long long m_inputSamples = 0;
    long long m_nonFinite = 0;      // NaN and infinite samples, read as silence
    long long m_firstNonFinite = 0; // the first one's place in the input
    std::vector<float> m_finite;    // a block with them silenced

    ToneSearch m_search;

    // The tone locked on: its demodulator and ticks (counted from the lock's first)
    std::optional<QuadratureDemodulator> m_demodulator;
    bool m_locked = false;
    double m_mixHz = 0;
    long long m_lockFirst = 0; // input index of the first sample demodulated
    long long m_ticks = 0;
    int m_chunkFill = 0;
    double m_onsetPower = 0;
    long long m_onsetTick = -1; // where the tone reached its level, or −1

    // The segment being measured, and the ticks held back from it: a few (so that a
    // disturbance's edge never reaches it) and, while a disturbance lasts, all of them
    std::unique_ptr<SegmentMeter> m_segment;
    long long m_segmentFirstTick = 0;
    struct Held
    {
        long long tick = 0;
        Tick value;
    };
    Ring<Held> m_guard;
    Ring<Released> m_replay; // for a restart at a pitch change
    std::complex<double> m_lastZ{0, 0};
    double m_stepAverage = 0;
    bool m_disturbed = false;
    long long m_disturbanceFirst = 0;
    long long m_disturbanceTicks = 0;
    long long m_calmTicks = 0;
    bool m_loud = false;
    double m_loudestPower = 0;
    double m_largestSample = 0; // beyond the limit, since the last disturbance
    std::complex<double> m_zBefore{0, 0};
    double m_historyEnd = 0;     // seconds of input the deviation history reaches
    std::size_t m_ticksUsed = 0; // samples the last demodulate() took

    // What was found
    std::vector<Segment> m_closed;
    std::optional<Measurement> m_longest;
    std::optional<Measurement> m_last;
    std::vector<PitchChange> m_pitchChanges;
    std::vector<std::size_t> m_pitchSegments;
    std::vector<Burst> m_bursts;
    std::size_t m_burstCount = 0;
    Ring<float> m_history;
    Ring<float> m_speedHistory;
    double m_nextSpeedPoint = 0;   // seconds of input
    long long m_nextSpeedTick = 0; // the first tick at or after it
    int m_untilPitchCheck = 0;
};

} // namespace meter
