#pragma once
// The phase of a segment's tone at regular steps, read by turns of the platter: the mean
// frequency over whole turns (where once-a-turn wow cancels), the frequency over the last
// turn, over the last moment, the drift, and where within the last turn a step in speed lies.
// Frequencies are offsets in Hz beyond the mixer's; phases are radians beyond it.

#include "ring.h"

#include <optional>

namespace meter {

// How far back a step in speed is looked for: the last turn, at most the last 4 s; and what
// must be held to start again from there.
inline double stepSearchSeconds(double turnSeconds)
{
    return turnSeconds < 4 ? turnSeconds : 4;
}
inline double heldForStepSeconds(double turnSeconds)
{
    return stepSearchSeconds(turnSeconds) + 0.25;
}

struct PhaseAt
{
    double t = 0; // seconds into the segment
    double phase = 0;
};

// A change of speed within the last turn: where, and the frequency offsets either side.
struct StepFit
{
    double atSeconds = 0;
    double beforeHz = 0;
    double afterHz = 0;
};

class Turns
{
public:
    Turns(double turnSeconds, double stepRateHz);

    void add(const PhaseAt &now);

    double turnSeconds() const { return m_turnSeconds; }
    long long wholeTurns() const { return m_turns; }
    bool started() const { return m_started; }
    double startSeconds() const { return m_start.t; }
    // Over the whole turns so far, or over all there is before the first.
    std::optional<double> meanHz() const;
    // Over the whole turns that ended by t (seconds into the segment), or over all up to t.
    std::optional<double> meanHzUpTo(double t) const;
    // Over the last whole turn up to now; nothing until a whole turn was heard.
    std::optional<double> lastTurnHz() const;
    // Over the last `seconds` (as far back as is held).
    std::optional<double> recentHz(double seconds) const;
    // Slope of the mean frequency in Hz a second: by turns once there are three, by steps before.
    double driftHzPerSecond() const;
    // The best single step in speed within the last turn (at most the last few seconds).
    std::optional<StepFit> fitStep() const;

private:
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
    // The phase at time t, between held steps; t must lie within them.
    double phaseAt(double t) const;

    double m_turnSeconds;
    double m_stepSeconds;
    Ring<PhaseAt> m_steps; // a little more than the last turn
    bool m_started = false;
    PhaseAt m_start;
    PhaseAt m_previous;
    long long m_turns = 0;
    double m_boundaryPhase = 0; // phase at the end of the last whole turn
    Ring<PhaseAt> m_boundaries; // the last few turns' ends
    Regression m_byTurn;
    Regression m_byStep;
};

} // namespace meter
