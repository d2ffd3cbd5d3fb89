#pragma once
// The test-tone meter: blocks of one channel's samples in, a measurement out. The same engine
// serves a file, a live input and the window; its memory does not grow with the recording.
//
// Method: the input is watched in short blocks for where a tone is. Each stretch of steady tone
// is a segment of its own: noise before it (a needle drop's lead-in), gaps and bursts are left
// out, and a tone that returns after a gap opens a new segment whose filters settle afresh. A
// segment's carrier is found by an FFT once the tone has been steady for kSteadySeconds, then
// the input is mixed down with a quadrature oscillator at that frequency, low-passed and
// decimated to the deviation rate (4 to 8 kHz); the instantaneous frequency is the derivative
// of the unwrapped phase. The carrier is the mean frequency over the segment's whole turns,
// refined as the segment grows, and every relative reading is taken against it. Weighted
// readings follow AES6-2008 / IEC 60386 (weighting curve of Table 1, 0 dB at 4 Hz, causal);
// unweighted readings cover 0.1 to 200 Hz. 2σ is the level the absolute deviation exceeds 5 %
// of the time, read from a fine histogram. The filters start from the mean speed of the first
// turn; the first kSettleSeconds of each segment are left out of the statistics. Limits and
// defaults are in meterlimits.h.
//
// Which segment the top-level readings describe: Settings::follow. A file reads the longest
// segment (Follow::Longest); a live input the one being heard, or the last one after it ended
// (Follow::Latest). Every segment is listed in Measurement::segments either way.

#include "meterlimits.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace meter {

enum class Follow {
    Longest, // the top-level readings are the longest segment's (a file)
    Latest,  // they are the segment being heard, or the last one (a live input)
};

struct Settings
{
    double sampleRate = 48000; // Hz, kLowestSampleRate to kHighestSampleRate
    // The test record's nominal tone, kLowestToneHz to kHighestToneHz.
    double toneHz = kDefaultToneHz;
    double rpm = kDefaultRpm; // the platter's nominal speed, kLowestRpm to kHighestRpm
    double splitHz = 4;       // wow below, flutter above
    double tolerancePercent = kDefaultTolerancePercent; // a pitch change is a change beyond it
    Follow follow = Follow::Longest;
};

enum class Status {
    NoToneYet,     // not enough signal yet to find a tone (or silence so far)
    Measuring,     // a tone near the nominal is being measured; readings are valid
    ToneElsewhere, // the strongest frequency is not within ±10 % of the nominal tone
    TooShort,      // a tone is there, but less than the 5 s a 2σ reading needs so far
};

// Why there is no tone (while the status is NoToneYet).
enum class NoTone {
    Silent,   // nothing, or nothing above the silence level
    TooQuiet, // not enough signal so far to find a tone
    Noise,    // a signal with no steady line in it: noise
    Constant, // only a constant (DC), no sound
};

// Conditions worth a word beside a reading.
struct Warnings
{
    bool clipped = false;           // samples at or near full scale
    bool noisy = false;             // the tone stands less than kNoisyBelowDb above everything else
    long long nonFiniteSamples = 0; // NaN or infinite samples, read as a dropout (silence)
    double firstNonFiniteAt = 0;    // seconds into the input of the first of them
};

// One line of the deviation spectrum.
struct Peak
{
    double hz = 0;
    double percent = 0;                // peak deviation of that line
    std::optional<std::string> source; // "once a turn", "twice a turn", … or none
};

// A point of the deviation spectrum.
struct SpectrumPoint
{
    double hz = 0;
    double percent = 0; // peak deviation a sine at hz would need to make this line
};

// A stretch of steady tone, measured on its own.
struct Segment
{
    double startSeconds = 0; // into the input, where the tone became steady
    double endSeconds = 0;   // where it stopped (or the input so far, while it lasts)
    double carrierHz = 0;
    double speedErrorPercent = 0;
    std::optional<double> weighted2Sigma;   // empty while too short for a 2σ reading
    std::optional<double> unweighted2Sigma; // empty while too short for a 2σ reading
};

// The speed changed by more than the tolerance within a segment: the statistics restart there.
struct PitchChange
{
    double atSeconds = 0; // into the input
    double fromPercent = 0;
    double toPercent = 0;
};

// A short loud disturbance (a click, a dropout's edge, a wild sample), left out of the readings.
struct Burst
{
    double atSeconds = 0;   // into the input
    double seconds = 0;     // how long
    double aboveToneDb = 0; // its peak over the tone's peak
};

struct Measurement
{
    Status status = Status::NoToneYet;
    Warnings warnings;
    double seconds = 0;       // seconds of tone in the readings (after the filters settled)
    double settleSeconds = 0; // seconds of tone the filters take first, left out of them
    double inputSeconds = 0;  // seconds of input pushed so far
    long long inputSamples = 0;
    double peakLevel = 0;   // largest absolute sample, full scale = 1
    double toneDb = 0;      // tone's power over the power of everything else, dB
    double strongestHz = 0; // the strongest frequency found (also when it is not the tone)
    double toneEndedAt = 0; // seconds into the input where the last tone stopped; 0 while it lasts
    NoTone noTone = NoTone::Silent; // while status is NoToneYet

    double toneHz = 0;
    double carrierHz = 0;         // mean frequency of the tone over whole turns
    double speedErrorPercent = 0; // carrierHz / toneHz − 1, in percent
    double nominalRpm = 0;
    double rpm = 0;                   // nominalRpm × (1 + speed error)
    double driftPercentPerMinute = 0; // slope of the per-turn mean speed

    double weighted2Sigma = 0;   // percent, AES6 weighted, 2σ
    double unweighted2Sigma = 0; // percent, 0.1–200 Hz, 2σ
    double weightedRms = 0;      // percent, RMS of the weighted deviation (JIS, NAB)
    double wowRms = 0;           // percent, RMS of the unweighted deviation below splitHz
    double flutterRms = 0;       // percent, RMS of the unweighted deviation above splitHz
    double splitHz = 0;

    std::vector<Peak> peaks; // strongest lines of the spectrum, strongest first

    std::vector<Segment> segments;         // every segment so far, in order
    int segment = -1;                      // the one the readings above describe, or -1
    std::vector<PitchChange> pitchChanges; // in that segment, in order
    std::vector<Burst> bursts;  // left out of the segments, in order: the first kListedBursts
    std::size_t burstCount = 0; // all of them
    // The carrier is nearer this common test tone than any plausible speed error (the wrong
    // test record, or the wrong tone chosen).
    std::optional<double> otherStandardHz;

    // For a live window:
    // Speed error over the last whole turn of the segment; empty until one was heard.
    std::optional<double> turnSpeedErrorPercent;
    double recentSpeedErrorPercent = 0; // speed error over the last kRecentSeconds
    double speedHistoryRateHz = 0;      // rate of `speedHistory`
    // Speed error over the turn up to each point, percent, last 60 s, oldest first; NaN where
    // there was no tone.
    std::vector<float> speedHistory;
    double historyRateHz = 0;            // rate of `history`
    std::vector<float> history;          // unweighted deviation, percent, last 60 s, oldest first
    std::vector<SpectrumPoint> spectrum; // deviation spectrum 0.1–200 Hz
    std::vector<float> polar; // mean deviation (percent) against the platter's angle, one turn
};

constexpr double kRecentSeconds = 0.15;
constexpr double kHistorySeconds = 60;
constexpr double kHistoryRateHz = 100;
constexpr double kSpeedHistoryRateHz = 10;
constexpr std::size_t kListedBursts = 100;
constexpr int kPolarBins = 72;

class Engine;

// Not thread-safe: push and measurement from one thread, or under one lock.
class Meter
{
public:
    explicit Meter(const Settings &settings);
    ~Meter();
    Meter(Meter &&) noexcept;
    Meter &operator=(Meter &&) noexcept;

    // Feeds the next samples of one channel, any block length, full scale ±1.
    void push(std::span<const float> samples);
    // The readings so far; cheap enough to ask ten times a second.
    Measurement measurement() const;
    // Starts over with the same settings.
    void reset();
    // The tolerance a pitch change is judged by, from now on (the readings so far are kept).
    void setTolerancePercent(double percent);

    const Settings &settings() const { return m_settings; }

private:
    Settings m_settings;
    std::unique_ptr<Engine> m_engine;
};

} // namespace meter
