#include "engine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace meter {

namespace {

constexpr double kTickTargetHz = 4000; // deviation rate: 4 to 8 kHz for any input rate
constexpr double kFoldedAtLeastHz = 1500;
constexpr double kMaxBandHz = 400;  // demodulator's low-pass: the 200 Hz band and its sidebands
constexpr double kOnsetShare = 0.5; // of the tone's power: the tone has begun
constexpr double kOnsetMarginSeconds = 0.005; // then the demodulator's filters settle
constexpr double kLongestOnsetSeconds = 1;
constexpr double kLevelSeconds = 0.1;         // of a segment's ticks before its own level is used
constexpr double kGuardSeconds = 0.004;       // ticks held back, so a disturbance's edge is caught
constexpr double kLoudShare = 4;              // power over the segment's mean: a burst
constexpr double kQuietShare = 0.01;          // power under the segment's mean: the tone is missing
constexpr double kCalmSeconds = 0.01;         // a disturbance ends after this long without one
constexpr double kLongestBurstSeconds = 0.25; // a longer burst ends the segment
constexpr double kStepAverageSeconds = 0.02;
constexpr float kLargestSample = 16; // times full scale
constexpr double kSpeedPointSeconds = 1 / kSpeedHistoryRateHz;

// The demodulator's band, at most a quarter of the tone: the mixer's image at twice the tone
// then lies four times the band away (72 dB down), and from 800 Hz up its remains sit above
// 1.6 kHz, where the deviation's own filters take them out. Under 800 Hz they would fall in the
// deviation band, so the band is an eighth of the tone there (a 315 Hz tone is read to 39 Hz).
double bandFor(double toneHz)
{
    return std::min(kMaxBandHz, toneHz * (toneHz >= 800 ? 0.25 : 0.125));
}

// Input samples a tick. The mixer's image at twice the tone folds into the tick rate; the
// rate is picked from 4 to 8 kHz so that it folds at least 1.5 kHz away from the deviation
// band (where the demodulator's low-pass takes it 75 dB down), the lowest such rate
// preferred. For 3150 Hz at 48 kHz that is 4 kHz, folding at 1.7 kHz.
int decimationFor(double rate, double toneHz)
{
    const int most = std::max(1, int(rate / kTickTargetHz));
    const int fewest = std::max(1, std::min(most, int(rate / (2 * kTickTargetHz)) + 1));
    int best = most;
    double bestDistance = -1;
    for (int d = most; d >= fewest; --d) {
        const double tick = rate / d;
        const double folded = std::fmod(2 * toneHz, tick);
        const double distance = std::min(folded, tick - folded);
        if (distance >= kFoldedAtLeastHz)
            return d;
        if (distance > bestDistance)
            best = d, bestDistance = distance;
    }
    return best;
}

long long ticksIn(double seconds, double tickRate)
{
    return static_cast<long long>(std::ceil(seconds * tickRate));
}

// The common test tone a carrier is read as, when it lies too far from the nominal tone for
// a speed error and near that tone.
std::optional<double> otherStandard(double hz, double toneHz)
{
    const double off = 100 * std::abs(hz / toneHz - 1);
    if (!(off > kPlausibleSpeedPercent))
        return std::nullopt;
    std::optional<double> best;
    double bestOff = off;
    for (const double standard : kCommonToneHz) {
        const double e = 100 * std::abs(hz / standard - 1);
        if (standard != toneHz && e <= kPlausibleSpeedPercent && e < bestOff)
            best = standard, bestOff = e;
    }
    return best;
}

} // namespace

Engine::Engine(const Settings &settings)
    : m_settings(settings), m_decimation(decimationFor(settings.sampleRate, settings.toneHz)),
      m_tickRate(settings.sampleRate / m_decimation),
      m_historyStep(std::max(1, int(std::lround(m_tickRate / kHistoryRateHz)))),
      m_bandHz(bandFor(settings.toneHz)), m_levelTicks(ticksIn(kLevelSeconds, m_tickRate)),
      m_calmNeeded(ticksIn(kCalmSeconds, m_tickRate)),
      m_search(settings.sampleRate, settings.toneHz),
      m_guard(std::size_t(ticksIn(kGuardSeconds, m_tickRate))),
      m_replay(std::size_t(ticksIn(heldForStepSeconds(60 / settings.rpm * 1.1), m_tickRate))),
      m_history(std::size_t(kHistorySeconds * kHistoryRateHz)),
      m_speedHistory(std::size_t(kHistorySeconds * kSpeedHistoryRateHz))
{
}

void Engine::push(std::span<const float> samples)
{
    // A sample that is not a number (NaN or infinite: a broken float file or source) is a
    // dropout: counted, and read as silence, so that no statistic and no index ever sees it.
    std::size_t nonFinite = 0;
    for (const float x : samples)
        nonFinite += !(std::abs(x) <= std::numeric_limits<float>::max());
    if (nonFinite > 0) {
        m_finite.assign(samples.begin(), samples.end());
        for (std::size_t i = 0; i < m_finite.size(); ++i) {
            if (std::abs(m_finite[i]) <= std::numeric_limits<float>::max())
                continue;
            if (m_nonFinite++ == 0)
                m_firstNonFinite = m_inputSamples + static_cast<long long>(i);
            m_finite[i] = 0;
        }
        samples = m_finite;
    }
    watchLevel(samples);
    std::size_t used = 0;
    while (used < samples.size()) {
        const std::span<const float> rest = samples.subspan(used);
        const long long first = m_inputSamples + static_cast<long long>(used);
        if (m_locked) {
            demodulate(rest);
            used += m_ticksUsed;
            continue;
        }
        const std::optional<FoundTone> found = m_search.push(rest, first);
        const std::size_t taken = found ? found->used : rest.size();
        speedPointsUpTo(double(first + static_cast<long long>(taken)) / m_settings.sampleRate,
                        std::numeric_limits<float>::quiet_NaN());
        used += taken;
        if (found)
            lockOn(*found);
    }
    m_inputSamples += static_cast<long long>(samples.size());
}

void Engine::watchLevel(std::span<const float> samples)
{
    // Four running maxima, so that the comparisons need not wait for each other.
    float peaks[4] = {float(m_peak), 0, 0, 0};
    std::size_t i = 0;
    for (; i + 4 <= samples.size(); i += 4)
        for (int lane = 0; lane < 4; ++lane)
            peaks[lane] = std::max(peaks[lane], std::abs(samples[i + std::size_t(lane)]));
    for (; i < samples.size(); ++i)
        peaks[0] = std::max(peaks[0], std::abs(samples[i]));
    m_peak = std::max(std::max(peaks[0], peaks[1]), std::max(peaks[2], peaks[3]));

    // Clipping shows as flat tops (runs of equal samples near full scale) or as samples beyond
    // it in a float file; a clean sine that merely reaches full scale is not clipped. Only a
    // block that comes near full scale is looked at sample by sample.
    if (m_peak < kClipLevel) {
        m_flatRun = 0;
        m_lastSample = samples.empty() ? m_lastSample : samples.back();
        return;
    }
    float last = m_lastSample;
    int flatRun = m_flatRun;
    for (const float x : samples) {
        const float magnitude = std::abs(x);
        if (magnitude >= kClipLevel) {
            flatRun = x == last ? flatRun + 1 : 0;
            m_clipped = m_clipped || flatRun + 1 >= kClipFlatSamples || magnitude > 1.0f;
        }
        last = x;
    }
    m_lastSample = last;
    m_flatRun = flatRun;
}

void Engine::lockOn(const FoundTone &found)
{
    m_locked = true;
    m_mixHz = found.hz;
    m_demodulator.emplace(m_settings.sampleRate, found.hz, m_decimation, m_bandHz);
    m_lockFirst = found.firstSample;
    m_ticks = 0;
    m_chunkFill = 0;
    m_onsetPower = found.meanSquare;
    m_onsetTick = -1;
    m_guard.clear();
    m_replay.clear();
    m_disturbed = false;
    m_stepAverage = 0;
    m_lastZ = {0, 0};
    m_nextSpeedTick = 0;
    demodulate(found.samples);
}

void Engine::demodulate(std::span<const float> samples)
{
    // A tick's worth at a time, so that the samples after a segment's end go back to the
    // search.
    std::size_t i = 0;
    std::vector<float> limited;
    while (i < samples.size() && m_locked) {
        const std::size_t take =
            std::min(samples.size() - i, std::size_t(m_decimation - m_chunkFill));
        std::span<const float> piece = samples.subspan(i, take);
        // A sample far beyond full scale is no sound: limited, so that the demodulator's
        // filters ring out of it within milliseconds; its size is kept for the burst's words.
        if (m_peak > kLargestSample && std::any_of(piece.begin(), piece.end(), [](float x) {
                return !(std::abs(x) <= kLargestSample);
            })) {
            limited.assign(piece.begin(), piece.end());
            for (float &x : limited) {
                if (std::abs(x) > kLargestSample)
                    m_largestSample = std::max(m_largestSample, double(std::abs(x)));
                x = std::clamp(x, -kLargestSample, kLargestSample);
            }
            piece = limited;
        }
        m_demodulator->push(piece, [this](const Tick &tick) { onTick(tick); });
        m_chunkFill += int(take);
        if (m_chunkFill == m_decimation)
            m_chunkFill = 0;
        i += take;
    }
    m_ticksUsed = i;
}

double Engine::tickSeconds(long long tick) const
{
    return double(m_lockFirst + (m_demodulator->warmupTicks() + tick) * m_decimation) /
           m_settings.sampleRate;
}

void Engine::onTick(const Tick &tick)
{
    const long long k = m_ticks++;
    if (!m_segment) {
        // The tone's onset: the ticks before it (the lead-in, the block before the tone) are
        // left out, and a few more while the demodulator's filters settle on the tone.
        if (m_onsetTick < 0) {
            if (tick.power >= kOnsetShare * m_onsetPower ||
                double(k) >= kLongestOnsetSeconds * m_tickRate)
                m_onsetTick = k;
            else
                return;
        }
        if (k - m_onsetTick < ticksIn(std::max(kOnsetMarginSeconds, 2 / m_bandHz), m_tickRate))
            return;
        startSegment(k);
    }
    // The tone's level: the search's until the segment has enough of its own.
    // Compared with the sums, not the means: no division a tick.
    const bool known = m_segment->goodTicks() >= m_levelTicks;
    const double n = known ? double(m_segment->goodTicks()) : 1;
    const double tone = known ? m_segment->tonePowerSum() : m_onsetPower;
    const double input = known ? m_segment->inputPowerSum() : m_onsetPower;
    const bool loud =
        tick.power * n > kLoudShare * tone || tick.inputPower * n > kLoudShare * input;
    const bool bad = loud || tick.power * n < kQuietShare * tone || !std::isfinite(tick.phaseStep);
    if (!m_disturbed && !bad) {
        if (m_guard.full()) {
            const Held &oldest = m_guard.front();
            release(oldest.tick,
                    {oldest.value.phaseStep, oldest.value.power, oldest.value.inputPower, false},
                    oldest.value.z);
            m_guard.popFront();
        }
        m_guard.push({k, tick});
        return;
    }
    disturbed(tick, bad, loud);
}

// A burst or a dropout: the ticks from its edge (those held back included) to the end of the
// calm after it are bridged with the phase the tone gained across it (the whole turns of the
// phasor are those the speed before it gives), so the turns and the filters run on, and the
// statistics leave them out. One that lasts too long ends the segment.
void Engine::disturbed(const Tick &tick, bool bad, bool loud)
{
    const long long k = m_ticks - 1;
    if (!m_disturbed) {
        m_disturbed = true;
        m_disturbanceFirst = m_guard.empty() ? k : m_guard.front().tick;
        m_zBefore = m_lastZ;
        m_guard.clear();
        m_calmTicks = 0;
        m_loud = false;
        m_loudestPower = 0;
    }
    m_disturbanceTicks = k - m_disturbanceFirst + 1;
    m_calmTicks = bad ? 0 : m_calmTicks + 1;
    m_loud = m_loud || loud;
    if (std::isfinite(tick.inputPower))
        m_loudestPower = std::max(m_loudestPower, tick.inputPower);
    const double input =
        m_segment->meanInputPower() > 0 ? m_segment->meanInputPower() : m_onsetPower;
    const double firstSeconds = tickSeconds(m_disturbanceFirst);
    if (m_calmTicks >= m_calmNeeded) {
        const double n = double(m_disturbanceTicks);
        const double expected = n * m_stepAverage;
        const double gained = std::arg(tick.z * std::conj(m_zBefore));
        const double bridged = expected + std::remainder(gained - expected, 2 * std::numbers::pi);
        const long long first = m_disturbanceFirst;
        m_disturbed = false;
        if (m_loud) {
            // A limited sample counts at its own size.
            const double loudest =
                std::max(m_loudestPower, m_largestSample * m_largestSample / m_decimation);
            if (m_bursts.size() < kListedBursts)
                m_bursts.push_back({firstSeconds,
                                    double(m_disturbanceTicks - m_calmTicks) / m_tickRate,
                                    10 * std::log10(std::max(loudest, 1e-30) / input)});
            ++m_burstCount;
        }
        m_largestSample = 0;
        if (m_segment->goodTicks() == 0) {
            // Before the segment's first tick there is no phase to bridge from: it starts
            // after the disturbance instead.
            m_segment.reset();
            m_onsetTick = k;
            return;
        }
        for (long long j = first; j <= k; ++j)
            release(j, {bridged / n, 0, 0, true}, tick.z);
        return;
    }
    const double lasting = double(m_disturbanceTicks - m_calmTicks) / m_tickRate;
    if (lasting > (m_loud ? kLongestBurstSeconds : kGapSeconds))
        closeSegment(firstSeconds);
}

void Engine::release(long long tick, const SegmentTick &segmentTick, std::complex<double> z)
{
    m_segment->push(segmentTick);
    m_replay.push({tick, segmentTick});
    m_lastZ = z;
    if (!segmentTick.held) {
        const double share = 1 / (kStepAverageSeconds * m_tickRate);
        m_stepAverage += share * (segmentTick.phaseStep - m_stepAverage);
    }
    m_historyEnd = m_segment->takeSteps(m_history, m_historyEnd);

    if (tick >= m_nextSpeedTick) {
        const double seconds = tickSeconds(tick);
        const std::optional<double> turn = m_segment->turnSpeedErrorPercent();
        const float speed = turn ? float(*turn)
                            : m_segment->turns().started()
                                ? float(m_segment->speedErrorPercent())
                                : std::numeric_limits<float>::quiet_NaN();
        speedPointsUpTo(seconds, speed);
        // The first tick at or after the next point.
        m_nextSpeedTick = std::max(
            tick + 1,
            static_cast<long long>(std::ceil(
                (m_nextSpeedPoint * m_settings.sampleRate - double(m_lockFirst)) / m_decimation -
                m_demodulator->warmupTicks())));
    }

    if (--m_untilPitchCheck <= 0) {
        m_untilPitchCheck = m_historyStep;
        if (const std::optional<StepFit> fit = m_segment->pitchChange(m_settings.tolerancePercent))
            restartAt(*fit);
    }
}

void Engine::speedPointsUpTo(double seconds, float value)
{
    while (m_nextSpeedPoint <= seconds) {
        m_speedHistory.push(value);
        m_nextSpeedPoint += kSpeedPointSeconds;
    }
}

void Engine::startSegment(long long tick)
{
    // The input's own grid of history steps: counted in ticks from the input's start.
    const long long fromStart = std::llround(tickSeconds(tick) * m_tickRate);
    const int into = int(fromStart % m_historyStep);
    m_segment = std::make_unique<SegmentMeter>(m_settings, m_tickRate, m_historyStep,
                                               m_historyStep - into, m_mixHz, tickSeconds(tick));
    m_segmentFirstTick = tick;
    m_untilPitchCheck = m_historyStep;
    m_replay.clear();
}

void Engine::recordSegment(double endSeconds)
{
    Measurement readings;
    m_segment->fill(readings);
    Segment segment = m_segment->summary();
    segment.endSeconds = std::clamp(endSeconds, segment.startSeconds, segment.endSeconds);
    m_closed.push_back(segment);
    readings.segment = int(m_closed.size()) - 1;
    const auto length = [&](int i) {
        return m_closed[std::size_t(i)].endSeconds - m_closed[std::size_t(i)].startSeconds;
    };
    if (!m_longest || length(readings.segment) > length(m_longest->segment))
        m_longest = readings;
    m_last = std::move(readings);
    m_segment.reset();
}

void Engine::closeSegment(double endSeconds)
{
    if (m_segment)
        recordSegment(endSeconds);
    // The demodulator stays until the next lock: this may run inside its own callback.
    m_locked = false;
    m_search.restart();
    m_guard.clear();
    m_disturbed = false;
}

// The speed changed by more than the tolerance: the segment so far ends at the change, and a
// new one starts there, from the ticks held for that, its filters and statistics afresh.
void Engine::restartAt(const StepFit &fit)
{
    const long long at = m_segmentFirstTick + std::llround(fit.atSeconds * m_tickRate) - 1;
    const PitchChange change{tickSeconds(at), 0, m_segment->toPercent(fit.afterHz)};
    std::vector<Released> again;
    for (std::size_t i = 0; i < m_replay.size(); ++i)
        if (m_replay[i].tick >= at)
            again.push_back(m_replay[i]);
    const double stepAverage = m_stepAverage;
    const std::complex<double> z = m_lastZ;
    m_segment->endAt(fit.atSeconds);
    const PitchChange named{change.atSeconds, m_segment->speedErrorPercent(), change.toPercent};
    recordSegment(change.atSeconds); // the tone goes on under the same lock
    m_pitchChanges.push_back(named);
    m_pitchSegments.push_back(m_closed.size()); // the segment it opens

    startSegment(again.empty() ? at : again.front().tick);
    for (const Released &r : again)
        release(r.tick, r.segmentTick, z);
    m_stepAverage = stepAverage;
    m_lastZ = z;
}

Measurement Engine::measurement() const
{
    Measurement m;
    std::vector<Segment> segments = m_closed;
    if (m_segment)
        segments.push_back(m_segment->summary());
    if (!segments.empty()) {
        const auto length = [](const Segment &s) { return s.endSeconds - s.startSeconds; };
        const bool current = m_segment && (m_settings.follow == Follow::Latest || !m_longest ||
                                           length(segments.back()) >
                                               length(m_closed[std::size_t(m_longest->segment)]));
        if (current) {
            m_segment->fill(m);
            m.segment = int(segments.size()) - 1;
        } else {
            m = m_settings.follow == Follow::Latest ? *m_last : *m_longest;
        }
        m.turnSpeedErrorPercent =
            m_segment ? m_segment->turnSpeedErrorPercent() : std::optional<double>();
        m.toneEndedAt = m_segment ? 0 : m_closed.back().endSeconds;
    } else {
        // The tone, but never steady long enough for a segment: too short.
        m.status = m_search.toneSeen()    ? Status::TooShort
                   : m_search.elsewhere() ? Status::ToneElsewhere
                                          : Status::NoToneYet;
        m.noTone = m_search.noTone();
        m.settleSeconds = kSettleSeconds;
    }
    m.segments = std::move(segments);
    m.inputSeconds = double(m_inputSamples) / m_settings.sampleRate;
    m.inputSamples = m_inputSamples;
    m.peakLevel = m_peak;
    m.warnings.clipped = m_clipped;
    m.warnings.nonFiniteSamples = m_nonFinite;
    m.warnings.firstNonFiniteAt = double(m_firstNonFinite) / m_settings.sampleRate;
    m.strongestHz = m_search.strongestHz();
    m.toneHz = m_settings.toneHz;
    m.nominalRpm = m_settings.rpm;
    m.splitHz = m_settings.splitHz;
    m.historyRateHz = m_tickRate / m_historyStep;
    m.history = m_history.ordered();
    m.speedHistoryRateHz = kSpeedHistoryRateHz;
    m.speedHistory = m_speedHistory.ordered();
    // The speed a change went to: that of the segment it opened, over its whole turns, once
    // it has them (the step's own fit until then).
    m.pitchChanges = m_pitchChanges;
    for (std::size_t i = 0; i < m.pitchChanges.size(); ++i) {
        const std::size_t opened = m_pitchSegments[i];
        const bool current = opened == m_closed.size();
        if (current ? m_segment && m_segment->turns().wholeTurns() > 0 : opened < m_closed.size())
            m.pitchChanges[i].toPercent = m.segments[opened].speedErrorPercent;
    }
    m.bursts = m_bursts;
    m.burstCount = m_burstCount;
    if (m.segment >= 0)
        m.otherStandardHz = otherStandard(m.carrierHz, m_settings.toneHz);
    else if (m.status == Status::ToneElsewhere)
        m.otherStandardHz = otherStandard(m.strongestHz, m_settings.toneHz);
    if (m.segment < 0 && m.status == Status::NoToneYet)
        m.carrierHz = 0;
    return m;
}

} // namespace meter
