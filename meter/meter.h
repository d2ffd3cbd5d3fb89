#pragma once
// The test-tone meter: blocks of one channel's samples in, a measurement out. The same engine
// serves a file, a live input and the window; its memory does not grow with the recording.
//
// Method: the carrier is found by an FFT of the first third of a second of tone, then the
// input is mixed down with a quadrature oscillator at that frequency, low-passed and decimated
// to the deviation rate (4 to 8 kHz); the instantaneous frequency is the derivative of the
// unwrapped phase. The speed error is the mean frequency over whole turns of the platter.
// Weighted readings follow AES6-2008 / IEC 60386 (weighting curve of Table 1, 0 dB at 4 Hz,
// causal); unweighted readings cover 0.1 to 200 Hz. 2σ is the level the absolute deviation
// exceeds 5 % of the time, read from a fine histogram. The filters start from the mean speed
// of the first turn; the first 2 s are left out of the statistics; readings stop where the
// tone falls 20 dB under its mean so far (the lead-out).

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace meter {

struct Settings
{
    double sampleRate = 48000; // Hz, 8000 to 192000
    double toneHz = 3150;      // the test record's nominal tone, 100 to 20000
    double rpm = 100.0 / 3.0;  // the platter's nominal speed
    double splitHz = 4;        // wow below, flutter above
};

enum class Status {
    NoToneYet,     // not enough signal yet to find a tone (or silence so far)
    Measuring,     // a tone near the nominal is being measured; readings are valid
    ToneElsewhere, // the strongest frequency is not within ±10 % of the nominal tone
    TooShort,      // a tone is there, but less than the 5 s a 2σ reading needs so far
};

// Conditions worth a word beside a reading.
struct Warnings
{
    bool clipped = false;           // samples at or near full scale
    bool noisy = false;             // the tone stands less than kNoisyBelowDb above everything else
    long long nonFiniteSamples = 0; // NaN or infinite samples, read as a dropout (silence)
    double firstNonFiniteAt = 0;    // seconds into the input of the first of them
};

constexpr double kNoisyBelowDb = 25;  // tone-to-rest ratio under which a reading is noisy
constexpr double kToneWindow = 0.10;  // the carrier must lie within ±10 % of the nominal tone
constexpr double kMinimumSeconds = 5; // a 2σ reading needs this much measured tone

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
    double toneEndedAt = 0; // seconds into the input where the tone stopped; 0 while it lasts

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

    // For a live window:
    double recentSpeedErrorPercent = 0;  // speed error over the last kRecentSeconds
    double historyRateHz = 0;            // rate of `history`
    std::vector<float> history;          // unweighted deviation, percent, last 60 s, oldest first
    std::vector<SpectrumPoint> spectrum; // deviation spectrum 0.1–200 Hz
    std::vector<float> polar; // mean deviation (percent) against the platter's angle, one turn
};

constexpr double kRecentSeconds = 0.15;
constexpr double kHistorySeconds = 60;
constexpr double kHistoryRateHz = 100;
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

    const Settings &settings() const { return m_settings; }

private:
    Settings m_settings;
    std::unique_ptr<Engine> m_engine;
};

} // namespace meter
