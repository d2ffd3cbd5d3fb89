#pragma once
// Speed from a lock groove: the stylus clicks at the same angle once a turn, so the time from
// click to click is one turn, whatever the record's centring or cutting. Blocks of one
// channel's samples in, a ClickReading out; plain C++, no Qt.
//
// Method: the input is high-passed (rumble and hum out) and its energy envelope is watched
// against the noise floor; each peak well above it is a candidate, kept as a short snippet.
// At the end the candidates' spacings give the period (a histogram of their differences), a
// walk along that period gives one slot a turn, and the clicks of the slots with one
// candidate, aligned and averaged, give the click's own shape: the template. Every candidate
// is then matched against it (cross-correlation, the peak interpolated by a parabola to a
// fraction of a sample); one match in a slot times that turn's click, none is a missing
// click, two a doubled one, and the turns on either side of those are left out.
//
// The mean speed is the whole turns between the first and the last timed click over the time
// between them: with click-time scatter σ_t over N turns of T seconds, its error is
// √2 σ_t / (N T). It cannot see anything inside a turn: no flutter, no once-a-turn wow.
// Limits in meterlimits.h.

#include "biquad.h"
#include "meterlimits.h"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace meter {

struct ClickSettings
{
    double sampleRate = 48000;
    double rpm = kDefaultRpm; // the nominal speed
};

enum class ClickRefusal {
    None,        // a reading
    NoClicks,    // nothing that clicks once a turn
    TooFewTurns, // fewer than kClickMinimumTurns timed turns
    WrongPeriod, // the period is more than kClickPeriodTolerance from the nominal turn's
};

struct ClickTurn
{
    double atSeconds = 0; // the middle of the turn, into the input
    double rpm = 0;
};

struct ClickReading
{
    ClickRefusal refusal = ClickRefusal::NoClicks;
    double inputSeconds = 0;
    double nominalRpm = 0;
    // The speed the clicks' period gives when it is refused as too far from the nominal.
    std::optional<double> foundRpm;

    int turns = 0; // turns timed and used
    std::vector<ClickTurn> perTurn;
    double rpm = 0; // the mean over the whole turns from the first timed click to the last
    double speedErrorPercent = 0;
    double rpmSd = 0;
    double rpmMin = 0;
    double rpmMax = 0;
    double driftPercentPerMinute = 0; // slope of the per-turn speed, against the nominal
    double timingScatterSeconds = 0;  // σ_t: the clicks' times about a smooth fit
    double uncertaintyPercent = 0;    // of the mean: √2 σ_t / (N T)

    int missingClicks = 0; // turns whose click was not there
    int doubledClicks = 0; // turns that clicked twice
    int turnsLeftOut = 0;  // turns next to a missing or doubled click
};

class ClickTimer
{
public:
    explicit ClickTimer(const ClickSettings &settings);

    void push(std::span<const float> samples);
    // The reading from everything pushed so far.
    ClickReading reading() const;

    const ClickSettings &settings() const { return m_settings; }

private:
    struct Candidate
    {
        long long at = 0;   // sample of the envelope's peak
        float energy = 0;   // the envelope there
        long long from = 0; // sample of the snippet's first value
        std::vector<float> snippet;
    };

    void analyseBlock(std::size_t count);
    void flush();
    void keep(Candidate candidate);
    ClickReading evaluate() const;

    ClickSettings m_settings;
    Cascade<double> m_highPass;
    bool m_started = false;
    double m_envelope = 0;
    double m_envelopeAlpha = 0;
    std::size_t m_before = 0; // snippet samples before a peak
    std::size_t m_after = 0;  // and from it on
    std::size_t m_lag = 0;    // how far a click may sit from its envelope peak, either way
    std::size_t m_block = 0;
    long long m_refractory = 0;
    long long m_bucket = 0;      // candidates are thinned per stretch of this many samples
    std::vector<float> m_signal; // high-passed samples not yet analysed, and the margins
    std::vector<float> m_energy; // their envelope
    long long m_base = 0;        // sample number of m_signal[0]
    long long m_pushed = 0;      // samples pushed in all
    std::vector<float> m_floors; // recent blocks' median envelopes
    float m_loudest = 0;         // the largest envelope so far
    std::vector<Candidate> m_candidates;
};

} // namespace meter
