#include "segmentmeter.h"

#include "weighting.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace meter {

namespace {

constexpr double kUnweightedLowHz = 0.1; // unweighted band: 2nd-order Butterworth edges
constexpr double kUnweightedHighHz = 200;
constexpr double kShortestStart = 1; // bounds of the first turn the filters start from
constexpr double kLongestStart = 4;
constexpr double kPitchScatters = 3; // a pitch change stands this many σ out of the turn speed

std::vector<Coefficients> joined(std::vector<Coefficients> a, const std::vector<Coefficients> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

SegmentMeter::SegmentMeter(const Settings &settings, double tickRate, int historyStep,
                           int firstStepTicks, double mixHz, double startSeconds)
    : m_settings(settings), m_tickRate(tickRate), m_historyStep(historyStep), m_mixHz(mixHz),
      m_toneHz(settings.toneHz), m_startSeconds(startSeconds),
      m_stepToDeviation(tickRate / (2 * std::numbers::pi * mixHz)),
      // One turn of the platter at the speed the tone shows.
      m_filterStartSeconds(
          std::clamp(60 / (settings.rpm * mixHz / settings.toneHz), kShortestStart, kLongestStart)),
      m_settleSeconds(std::max(kSettleSeconds, m_filterStartSeconds)),
      m_settleTicks(static_cast<long long>(std::ceil(m_settleSeconds * tickRate))),
      m_unweighted(joined(butterworth(2, kUnweightedLowHz, tickRate, true),
                          butterworth(2, kUnweightedHighHz, tickRate, false)),
                   1),
      m_weighted(weightingFilter(tickRate)),
      m_split(butterworth(2, settings.splitHz, tickRate, false)[0],
              butterworth(2, settings.splitHz, tickRate, true)[0]),
      m_recent(std::size_t(
          std::ceil(heldForStepSeconds(60 / (settings.rpm * mixHz / settings.toneHz)) * tickRate))),
      m_spectrum(tickRate),
      m_turns(60 / (settings.rpm * mixHz / settings.toneHz), tickRate / historyStep),
      m_stepTarget(std::clamp(firstStepTicks, 1, historyStep))
{
}

double SegmentMeter::takeSteps(Ring<float> &history, double after)
{
    if (m_newSteps.empty())
        return after;
    const double k = 100 * scale();
    // Half a tick of slack: a restart replays the same ticks at the same times.
    const double slack = 0.5 / m_tickRate;
    for (const Step &step : m_newSteps)
        if (step.endSeconds > after + slack) {
            history.push(float(k * step.value));
            after = step.endSeconds;
        }
    m_newSteps.clear();
    return after;
}

void SegmentMeter::push(const SegmentTick &tick)
{
    m_phase += tick.phaseStep;
    ++m_ticks;
    if (!tick.held) {
        m_tonePower += tick.power;
        m_inputPower += tick.inputPower;
        ++m_good;
    }
    const Deviation d{tick.phaseStep * m_stepToDeviation, m_phase, m_ticks, tick.held};
    if (m_filtersRunning) {
        filter(d);
        return;
    }
    // The filters start from the mean deviation over the first turn (where the once-a-turn
    // lines cancel): a causal high-pass started anywhere else carries the difference as a slow
    // decay into the readings.
    m_startTicks.push_back(d);
    if (double(m_ticks) < m_filterStartSeconds * m_tickRate)
        return;
    double sum = 0;
    for (const Deviation &each : m_startTicks)
        sum += each.value;
    const double mean = sum / double(m_startTicks.size());
    m_unweighted.settleAt(mean);
    m_weighted.settleAt(mean);
    m_filtersRunning = true;
    for (const Deviation &each : m_startTicks)
        filter(each);
    std::vector<Deviation>().swap(m_startTicks);
}

void SegmentMeter::filter(const Deviation &d)
{
    const double unweighted = m_unweighted(d.value);
    const double weighted = m_weighted(d.value);
    const auto [wow, flutter] = m_split(unweighted);

    const bool counted = d.tick >= m_settleTicks && !d.held;
    if (counted)
        m_statistics.add(weighted, unweighted, wow, flutter);
    if (d.tick >= m_settleTicks)
        m_spectrum.add(unweighted);
    if (counted)
        m_recent.push({d.tick, float(weighted), float(unweighted), float(wow), float(flutter)});
    m_stepSum += unweighted;
    if (++m_stepCount == m_stepTarget)
        onHistoryStep(d);
}

void SegmentMeter::onHistoryStep(const Deviation &d)
{
    const double mean = m_stepSum / m_stepCount;
    m_stepSum = 0;
    m_stepCount = 0;
    m_stepTarget = m_historyStep;
    const PhaseAt now{double(d.tick) / m_tickRate, d.phase};
    m_newSteps.push_back({m_startSeconds + now.t, mean});
    m_turns.add(now);
    if (now.t >= m_settleSeconds) {
        const double turn = std::fmod(now.t - m_turns.startSeconds(), m_turns.turnSeconds()) /
                            m_turns.turnSeconds();
        const auto bin = std::min<std::size_t>(kPolarBins - 1, std::size_t(turn * kPolarBins));
        m_polarSum[bin] += mean;
        ++m_polarCount[bin];
    }
}

void SegmentMeter::endAt(double seconds)
{
    const auto last = static_cast<long long>(std::llround(seconds * m_tickRate));
    for (std::size_t i = 0; i < m_recent.size(); ++i) {
        const Filtered &f = m_recent[i];
        if (f.tick > last)
            m_statistics.remove(f.weighted, f.unweighted, f.wow, f.flutter);
    }
    m_recent.clear();
    m_endSeconds = seconds;
}

double SegmentMeter::carrierHz() const
{
    const std::optional<double> offset =
        m_endSeconds ? m_turns.meanHzUpTo(*m_endSeconds) : m_turns.meanHz();
    return m_mixHz + offset.value_or(0);
}

double SegmentMeter::speedErrorPercent() const
{
    return 100 * (carrierHz() / m_toneHz - 1);
}

std::optional<double> SegmentMeter::turnSpeedErrorPercent() const
{
    const std::optional<double> hz = m_turns.lastTurnHz();
    if (!hz)
        return std::nullopt;
    return toPercent(*hz);
}

std::optional<StepFit> SegmentMeter::pitchChange(double tolerancePercent)
{
    const std::optional<double> turn = turnSpeedErrorPercent();
    if (!turn || m_turns.wholeTurns() < 1)
        return std::nullopt;
    // Wow slower than a turn moves the turn speed too: a change must stand out of that.
    const double scatter = m_scatterCount > 1 ? std::sqrt(m_scatterSum / (m_scatterCount - 1)) : 0;
    const double threshold =
        std::max({tolerancePercent, kOnSpeedPercent, kPitchScatters * scatter});
    const double excursion = *turn - speedErrorPercent();
    if (std::abs(excursion) <= threshold) {
        m_excursionSteps = 0;
        m_scatterCount += 1;
        const double delta = excursion - m_scatterMean;
        m_scatterMean += delta / m_scatterCount;
        m_scatterSum += delta * (excursion - m_scatterMean);
        return std::nullopt;
    }
    const double held = double(++m_excursionSteps * m_historyStep) / m_tickRate;
    if (held < 0.5 * m_turns.turnSeconds())
        return std::nullopt;
    const std::optional<StepFit> fit = m_turns.fitStep();
    if (!fit || std::abs(toPercent(fit->afterHz) - toPercent(fit->beforeHz)) <= threshold)
        return std::nullopt;
    return fit;
}

void SegmentMeter::fill(Measurement &m) const
{
    const double k = scale();
    m.seconds = double(m_statistics.count()) / m_tickRate;
    m.settleSeconds = m_settleSeconds;
    m.status = m.seconds >= kMinimumSeconds ? Status::Measuring : Status::TooShort;
    if (m_good > 0 && m_tonePower > 0) {
        const double rest = m_inputPower - m_tonePower;
        m.toneDb = rest > 0 ? 10 * std::log10(m_tonePower / rest) : 120;
        m.warnings.noisy = m.toneDb < kNoisyBelowDb;
    }
    m.carrierHz = carrierHz();
    m.speedErrorPercent = speedErrorPercent();
    m.rpm = m_settings.rpm * m.carrierHz / m_toneHz;
    m.driftPercentPerMinute = 100 * 60 * m_turns.driftHzPerSecond() / m_toneHz;
    if (const std::optional<double> recent = m_turns.recentHz(kRecentSeconds))
        m.recentSpeedErrorPercent = toPercent(*recent);
    m.turnSpeedErrorPercent = turnSpeedErrorPercent();

    const WowFlutter w = m_statistics.readings(k);
    m.weighted2Sigma = 100 * w.weighted2Sigma;
    m.unweighted2Sigma = 100 * w.unweighted2Sigma;
    m.weightedRms = 100 * w.weightedRms;
    m.wowRms = 100 * w.wowRms;
    m.flutterRms = 100 * w.flutterRms;

    m.polar.resize(kPolarBins);
    for (std::size_t bin = 0; bin < kPolarBins; ++bin)
        m.polar[bin] = m_polarCount[bin] > 0
                           ? float(100 * k * m_polarSum[bin] / double(m_polarCount[bin]))
                           : 0.0f;
    m_spectrum.into(m, k, m.rpm / 60);
}

Segment SegmentMeter::summary() const
{
    Segment s{m_startSeconds, m_startSeconds + seconds(),
              carrierHz(),    speedErrorPercent(),
              std::nullopt,   std::nullopt};
    if (double(m_statistics.count()) / m_tickRate >= kMinimumSeconds) {
        const WowFlutter w = m_statistics.readings(scale());
        s.weighted2Sigma = 100 * w.weighted2Sigma;
        s.unweighted2Sigma = 100 * w.unweighted2Sigma;
    }
    return s;
}

} // namespace meter
