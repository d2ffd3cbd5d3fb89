#pragma once
// The meter's insides: carrier search, demodulation and the readings. Meter wraps it.

#include "biquad.h"
#include "demodulator.h"
#include "fourier.h"
#include "levelhistogram.h"
#include "meter.h"

#include <array>
#include <span>
#include <variant>
#include <vector>

namespace meter {

enum class Demodulation { Quadrature, ZeroCrossing };

// Fixed choices of the method, stated with the readings.
constexpr double kSettleSeconds = 2;     // filters' start, left out of the statistics (at least)
constexpr double kUnweightedLowHz = 0.1; // unweighted band: 2nd-order Butterworth edges
constexpr double kUnweightedHighHz = 200;
constexpr double kSearchSeconds = 0.3;        // tone needed to find the carrier
constexpr double kSilentDb = -70;             // RMS under which the input counts as silence
constexpr std::size_t kSpectrumLength = 8192; // points of the deviation spectrum (16 s)

class Engine
{
public:
    explicit Engine(const Settings &settings, Demodulation demodulation = Demodulation::Quadrature);

    void push(std::span<const float> samples);
    Measurement measurement() const;

private:
    void watchLevel(std::span<const float> samples);
    void search(std::span<const float> samples);
    void lockOn(double hz);
    void demodulate(std::span<const float> samples);
    void onTick(const Tick &tick);
    struct Deviation
    {
        double value = 0; // relative to the mixer's frequency
        double phase = 0; // radians gained beyond the mixer up to this tick
        long long tick = 0;
    };
    void filter(const Deviation &d);
    void onHistoryStep(const Deviation &d);
    void onSpectrumSample(double value);
    void spectrumInto(Measurement &m) const;

    Settings m_settings;
    Demodulation m_demodulation;
    int m_decimation;
    double m_tickRate;
    int m_historyStep;
    int m_spectrumStep;
    double m_bandHz;

    // Level and input
    double m_peak = 0;
    bool m_clipped = false;
    float m_lastSample = 0;
    int m_flatRun = 0;
    long long m_inputSamples = 0;
    long long m_nonFinite = 0;      // NaN and infinite samples, read as silence
    long long m_firstNonFinite = 0; // the first one's place in the input
    std::vector<float> m_finite;    // a block with them silenced

    // Carrier search
    std::vector<float> m_searchBuffer;
    double m_strongestHz = 0;
    bool m_elsewhere = false;

    // Demodulation
    bool m_locked = false;
    double m_mixHz = 0;
    double m_turnSeconds = 0;
    std::variant<std::monostate, QuadratureDemodulator, ZeroCrossingDemodulator> m_demodulator;
    double m_inputEnergy = 0;
    long long m_demodulatedSamples = 0;
    double m_tonePower = 0;
    long long m_ticks = 0;
    double m_phase = 0; // radians gained beyond the mixer since the first tick
    double m_startSeconds = 1;
    double m_settleSeconds = kSettleSeconds;
    long long m_settleTicks = 0;
    double m_stepToDeviation = 0;
    bool m_filtersRunning = false;
    bool m_toneEnded = false;
    double m_toneEndedAt = 0;
    double m_lockSeconds = 0; // where in the input the demodulated samples begin
    std::vector<Deviation> m_startTicks;

    // Deviation filters, on the relative deviation from the mixer's frequency
    Cascade<double> m_unweighted;
    Cascade<double> m_weighted;
    SplitFilter m_split; // wow below splitHz, flutter above

    // Statistics after the filters settled
    LevelHistogram m_weightedLevels;
    LevelHistogram m_unweightedLevels;
    double m_weightedEnergy = 0;
    double m_wowEnergy = 0;
    double m_flutterEnergy = 0;
    long long m_statisticTicks = 0;

    // History steps (about 100 Hz)
    double m_stepSum = 0;
    int m_stepCount = 0;
    std::vector<float> m_history;
    std::size_t m_historyNext = 0;
    std::size_t m_historyFilled = 0;
    struct PhaseAt
    {
        double t = 0;
        double phase = 0;
    };
    std::vector<PhaseAt> m_recent; // ring of the last few steps, for the recent speed
    std::size_t m_recentNext = 0;
    std::size_t m_recentFilled = 0;
    bool m_started = false;
    PhaseAt m_start; // the first step: the turns count from here
    PhaseAt m_previousStep;
    long long m_turns = 0;
    double m_boundaryPhase = 0; // phase at the end of the last whole turn

    // Drift: regression of speed over time, by turns and (for under three turns) by steps
    struct Regression
    {
        double n = 0, t = 0, y = 0, tt = 0, ty = 0;
        void add(double x, double v) { n += 1, t += x, y += v, tt += x * x, ty += x * v; }
        double slope() const
        {
            const double d = n * tt - t * t;
            return n >= 2 && d > 0 ? (n * ty - t * y) / d : 0;
        }
    };
    Regression m_byTurn;
    Regression m_byStep;

    std::array<double, kPolarBins> m_polarSum{};
    std::array<long long, kPolarBins> m_polarCount{};

    // Deviation spectrum: Welch average of Hann-windowed halves-overlapping segments
    double m_spectrumSum = 0;
    int m_spectrumCount = 0;
    std::vector<float> m_segment; // ring of the last kSpectrumLength samples
    std::size_t m_segmentNext = 0;
    std::size_t m_segmentFilled = 0;
    std::size_t m_sinceSegment = 0;
    std::vector<double> m_powerSum;
    int m_segments = 0;
    mutable RealFft m_fft;
};

} // namespace meter
