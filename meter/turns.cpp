#include "turns.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace meter {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kHeldSeconds = 60; // of the steps, at most (a turn at 1 rpm)

} // namespace

Turns::Turns(double turnSeconds, double stepRateHz)
    : m_turnSeconds(turnSeconds), m_stepSeconds(1 / stepRateHz),
      m_steps(std::size_t(std::ceil(std::min(turnSeconds, kHeldSeconds) * stepRateHz)) + 3),
      m_boundaries(8)
{
}

void Turns::add(const PhaseAt &now)
{
    m_steps.push(now);
    if (!m_started) {
        m_started = true;
        m_start = now;
        m_boundaryPhase = now.phase;
        m_previous = now;
        return;
    }
    // Speed over this step, for the drift of short stretches.
    m_byStep.add(0.5 * (now.t + m_previous.t),
                 (now.phase - m_previous.phase) / (kTwoPi * (now.t - m_previous.t)));

    // Whole turns: the phase at each turn's end, between this step and the last.
    const double boundary = m_start.t + double(m_turns + 1) * m_turnSeconds;
    if (now.t >= boundary) {
        const double f = (boundary - m_previous.t) / (now.t - m_previous.t);
        const double phase = m_previous.phase + f * (now.phase - m_previous.phase);
        m_byTurn.add(boundary - 0.5 * m_turnSeconds,
                     (phase - m_boundaryPhase) / (kTwoPi * m_turnSeconds));
        m_boundaryPhase = phase;
        m_boundaries.push({boundary, phase});
        ++m_turns;
    }
    m_previous = now;
}

std::optional<double> Turns::meanHz() const
{
    if (m_turns > 0)
        return (m_boundaryPhase - m_start.phase) / (kTwoPi * double(m_turns) * m_turnSeconds);
    if (m_started && m_previous.t > m_start.t)
        return (m_previous.phase - m_start.phase) / (kTwoPi * (m_previous.t - m_start.t));
    return std::nullopt;
}

std::optional<double> Turns::meanHzUpTo(double t) const
{
    for (std::size_t i = m_boundaries.size(); i-- > 0;) {
        const PhaseAt &b = m_boundaries[i];
        if (b.t <= t)
            return (b.phase - m_start.phase) / (kTwoPi * (b.t - m_start.t));
    }
    if (!m_steps.empty() && t > m_start.t && t >= m_steps.front().t && t <= m_steps.back().t)
        return (phaseAt(t) - m_start.phase) / (kTwoPi * (t - m_start.t));
    return meanHz();
}

double Turns::phaseAt(double t) const
{
    // Steps are evenly spaced: start from the index that spacing gives, then walk.
    const double first = m_steps.front().t;
    auto i = std::size_t(std::clamp((t - first) / m_stepSeconds, 0.0, double(m_steps.size() - 1)));
    while (i > 0 && m_steps[i].t > t)
        --i;
    while (i + 1 < m_steps.size() && m_steps[i + 1].t <= t)
        ++i;
    if (i + 1 >= m_steps.size())
        return m_steps[i].phase;
    const PhaseAt &a = m_steps[i], &b = m_steps[i + 1];
    return a.phase + (t - a.t) / (b.t - a.t) * (b.phase - a.phase);
}

std::optional<double> Turns::lastTurnHz() const
{
    if (m_turns == 0 || m_steps.empty())
        return std::nullopt;
    const PhaseAt &now = m_steps.back();
    const double from = now.t - m_turnSeconds;
    if (from < m_steps.front().t) // a turn longer than is held: the whole turns' mean
        return meanHz();
    return (now.phase - phaseAt(from)) / (kTwoPi * m_turnSeconds);
}

std::optional<double> Turns::recentHz(double seconds) const
{
    if (m_steps.size() < 2)
        return std::nullopt;
    const PhaseAt &now = m_steps.back();
    const double from = std::max(now.t - seconds, m_steps.front().t);
    if (now.t <= from)
        return std::nullopt;
    return (now.phase - phaseAt(from)) / (kTwoPi * (now.t - from));
}

double Turns::driftHzPerSecond() const
{
    return m_turns >= 3 ? m_byTurn.slope() : m_byStep.slope();
}

std::optional<StepFit> Turns::fitStep() const
{
    // The phase as two straight lines that meet at the step: least squares for each step
    // place within the window, the best kept.
    const PhaseAt &now = m_steps.back();
    const double from = now.t - stepSearchSeconds(m_turnSeconds);
    std::size_t begin = 0;
    while (begin < m_steps.size() && m_steps[begin].t < from)
        ++begin;
    const std::size_t n = m_steps.size() - begin;
    if (n < 8)
        return std::nullopt;
    const double t0 = m_steps[begin].t, p0 = m_steps[begin].phase;
    double best = std::numeric_limits<double>::infinity();
    StepFit fit;
    for (std::size_t k = begin + 2; k + 2 < m_steps.size(); ++k) {
        const double tk = m_steps[k].t - t0;
        // Unknowns a, b, c of p = a + b u + c max(0, u − tk), u = t − t0: the normal equations.
        double s[3][3] = {}, r[3] = {}, pp = 0;
        for (std::size_t i = begin; i < m_steps.size(); ++i) {
            const double u = m_steps[i].t - t0, p = m_steps[i].phase - p0;
            const double x[3] = {1, u, std::max(0.0, u - tk)};
            for (int a = 0; a < 3; ++a) {
                for (int b = 0; b < 3; ++b)
                    s[a][b] += x[a] * x[b];
                r[a] += x[a] * p;
            }
            pp += p * p;
        }
        // Cramer's rule on the 3 × 3 system.
        const auto det = [](const double m[3][3]) {
            return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                   m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                   m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        };
        const double d = det(s);
        if (!(std::abs(d) > 0))
            continue;
        double coefficient[3];
        for (int col = 0; col < 3; ++col) {
            double m[3][3];
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b)
                    m[a][b] = b == col ? r[a] : s[a][b];
            coefficient[col] = det(m) / d;
        }
        // The residual: Σp² − coefficientsᵀ r.
        const double residual =
            pp - coefficient[0] * r[0] - coefficient[1] * r[1] - coefficient[2] * r[2];
        if (residual < best) {
            best = residual;
            fit = {m_steps[k].t, coefficient[1] / kTwoPi,
                   (coefficient[1] + coefficient[2]) / kTwoPi};
        }
    }
    if (!std::isfinite(best))
        return std::nullopt;
    return fit;
}

} // namespace meter
