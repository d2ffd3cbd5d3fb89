#include "engine.h"

#include "weighting.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace meter {

namespace {

constexpr double kTickTargetHz = 4000; // deviation rate: 4 to 8 kHz for any input rate
constexpr double kFoldedAtLeastHz = 1500;
constexpr double kSpectrumTargetHz = 500;
constexpr double kLowestToneHz = 10; // lines under this are not a tone in the search
constexpr double kMaxBandHz = 400;   // demodulator's low-pass: the 200 Hz band and its sidebands
// The demodulator's band, at most a quarter of the tone: the mixer's image at twice the tone
// then lies four times the band away (72 dB down), and from 800 Hz up its remains sit above
// 1.6 kHz, where the deviation's own filters take them out. Under 800 Hz they would fall in the
// deviation band, so the band is an eighth of the tone there (a 315 Hz tone is read to 39 Hz).
double bandFor(double toneHz)
{
    return std::min(kMaxBandHz, toneHz * (toneHz >= 800 ? 0.25 : 0.125));
}
constexpr int kMaxPeaks = 5;
constexpr double kToneEndShare = 0.01; // of the tone's mean power: 20 dB down
constexpr double kToneEndAfterSeconds = 0.5;
constexpr double kSmallestLine = 1e-5; // 0.001 %: finer lines are no concern of a turntable
constexpr double kShortestStart = 1;   // bounds of the first turn the filters start from
constexpr double kLongestStart = 4;

double fromDb(double db)
{
    return std::pow(10.0, db / 20);
}

std::size_t searchLength(double rate)
{
    std::size_t n = 1024;
    while (double(n) < kSearchSeconds * rate)
        n *= 2;
    return n;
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

std::vector<Coefficients> joined(std::vector<Coefficients> a, const std::vector<Coefficients> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const char *const kMultiples[] = {"",
                                  "once a turn",
                                  "twice a turn",
                                  "three times a turn",
                                  "four times a turn",
                                  "five times a turn",
                                  "six times a turn",
                                  "seven times a turn",
                                  "eight times a turn",
                                  "nine times a turn",
                                  "ten times a turn"};

} // namespace

Engine::Engine(const Settings &settings, Demodulation demodulation)
    : m_settings(settings), m_demodulation(demodulation),
      m_decimation(decimationFor(settings.sampleRate, settings.toneHz)),
      m_tickRate(settings.sampleRate / m_decimation),
      m_historyStep(std::max(1, int(std::lround(m_tickRate / kHistoryRateHz)))),
      m_spectrumStep(std::max(1, int(m_tickRate / kSpectrumTargetHz))),
      m_bandHz(bandFor(settings.toneHz)),
      m_unweighted(joined(butterworth(2, kUnweightedLowHz, m_tickRate, true),
                          butterworth(2, kUnweightedHighHz, m_tickRate, false)),
                   1),
      m_weighted(weightingFilter(m_tickRate)),
      m_split(butterworth(2, settings.splitHz, m_tickRate, false)[0],
              butterworth(2, settings.splitHz, m_tickRate, true)[0]),
      m_history(std::size_t(kHistorySeconds * kHistoryRateHz)),
      m_recent(std::size_t(std::ceil(kRecentSeconds * kHistoryRateHz)) + 2),
      m_segment(kSpectrumLength), m_powerSum(kSpectrumLength / 2 + 1, 0.0), m_fft(kSpectrumLength)
{
    m_searchBuffer.reserve(searchLength(settings.sampleRate));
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
    m_inputSamples += static_cast<long long>(samples.size());
    if (m_locked)
        demodulate(samples);
    else
        search(samples);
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
    if (m_peak < 0.98) {
        m_flatRun = 0;
        m_lastSample = samples.empty() ? m_lastSample : samples.back();
        return;
    }
    float last = m_lastSample;
    int flatRun = m_flatRun;
    for (const float x : samples) {
        const float magnitude = std::abs(x);
        if (magnitude >= 0.98f) {
            flatRun = x == last ? flatRun + 1 : 0;
            m_clipped = m_clipped || flatRun >= 2 || magnitude > 1.0f;
        }
        last = x;
    }
    m_lastSample = last;
    m_flatRun = flatRun;
}

void Engine::search(std::span<const float> samples)
{
    const std::size_t length = m_searchBuffer.capacity();
    while (!samples.empty()) {
        const std::size_t take = std::min(samples.size(), length - m_searchBuffer.size());
        m_searchBuffer.insert(m_searchBuffer.end(), samples.begin(), samples.begin() + take);
        samples = samples.subspan(take);
        if (m_searchBuffer.size() < length)
            return;

        double energy = 0;
        for (const float x : m_searchBuffer)
            energy += double(x) * x;
        if (std::sqrt(energy / double(length)) < fromDb(kSilentDb)) {
            m_searchBuffer.clear(); // silence before the tone: keep looking
            continue;
        }
        RealFft fft(length);
        const std::vector<double> power = fft.hannPower(m_searchBuffer);
        const double binHz = m_settings.sampleRate / double(length);
        const std::size_t first = std::size_t(std::ceil(kLowestToneHz / binHz));
        std::size_t strongest = first;
        for (std::size_t k = first; k + 1 < power.size(); ++k)
            if (power[k] > power[strongest])
                strongest = k;
        m_strongestHz = lineAt(power, strongest, length, length, m_settings.sampleRate).hz;
        if (std::abs(m_strongestHz / m_settings.toneHz - 1) <= kToneWindow) {
            lockOn(m_strongestHz);
            m_lockSeconds =
                double(m_inputSamples - static_cast<long long>(samples.size() + length)) /
                m_settings.sampleRate;
            std::vector<float> found;
            found.swap(m_searchBuffer);
            demodulate(found);
            demodulate(samples);
            return;
        }
        m_elsewhere = true;
        m_searchBuffer.clear();
    }
}

void Engine::lockOn(double hz)
{
    m_locked = true;
    m_elsewhere = false;
    m_mixHz = hz;
    const double rate = m_settings.sampleRate;
    if (m_demodulation == Demodulation::Quadrature)
        m_demodulator.emplace<QuadratureDemodulator>(rate, hz, m_decimation, m_bandHz);
    else
        m_demodulator.emplace<ZeroCrossingDemodulator>(rate, hz, m_decimation);
    // One turn of the platter at the speed the tone shows.
    m_turnSeconds = 60 / (m_settings.rpm * hz / m_settings.toneHz);
    m_startSeconds = std::clamp(m_turnSeconds, kShortestStart, kLongestStart);
    m_settleSeconds = std::max(kSettleSeconds, m_startSeconds);
    m_settleTicks = static_cast<long long>(std::ceil(m_settleSeconds * m_tickRate));
    // A tick's phase step over 2π × the mixer's frequency per tick: the relative deviation.
    m_stepToDeviation = m_tickRate / (2 * std::numbers::pi * hz);
}

void Engine::demodulate(std::span<const float> samples)
{
    if (m_toneEnded)
        return;
    double even = 0, odd = 0; // two sums, so that the adds need not wait for each other
    std::size_t i = 0;
    for (; i + 1 < samples.size(); i += 2) {
        even += double(samples[i]) * samples[i];
        odd += double(samples[i + 1]) * samples[i + 1];
    }
    if (i < samples.size())
        even += double(samples[i]) * samples[i];
    m_inputEnergy += even + odd;
    m_demodulatedSamples += static_cast<long long>(samples.size());
    std::visit(
        [&](auto &demodulator) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(demodulator)>, std::monostate>)
                demodulator.push(samples, [this](const Tick &tick) { onTick(tick); });
        },
        m_demodulator);
}

void Engine::onTick(const Tick &tick)
{
    // A tone that falls 20 dB below its mean so far has ended (the lead-out, the end of the
    // band): its phase is noise from here on, so the readings stop where the tone did.
    if (m_toneEnded)
        return;
    if (double(m_ticks) > kToneEndAfterSeconds * m_tickRate &&
        tick.power * double(m_ticks) < kToneEndShare * m_tonePower &&
        m_demodulation == Demodulation::Quadrature) {
        m_toneEnded = true;
        m_toneEndedAt = m_lockSeconds + double(m_ticks) / m_tickRate;
        return;
    }
    m_phase += tick.phaseStep;
    m_tonePower += tick.power;
    ++m_ticks;
    const Deviation d{tick.phaseStep * m_stepToDeviation, m_phase, m_ticks};
    if (m_filtersRunning) {
        filter(d);
        return;
    }
    // The filters start from the mean deviation over the first turn (where the once-a-turn
    // lines cancel): a causal high-pass started anywhere else carries the difference as a slow
    // decay into the readings.
    m_startTicks.push_back(d);
    if (double(m_ticks) < m_startSeconds * m_tickRate)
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

void Engine::filter(const Deviation &d)
{
    const double unweighted = m_unweighted(d.value);
    const double weighted = m_weighted(d.value);
    const auto [wow, flutter] = m_split(unweighted);

    if (d.tick >= m_settleTicks) {
        m_weightedLevels.add(weighted);
        m_unweightedLevels.add(unweighted);
        m_weightedEnergy += weighted * weighted;
        m_wowEnergy += wow * wow;
        m_flutterEnergy += flutter * flutter;
        ++m_statisticTicks;
        m_spectrumSum += unweighted;
        if (++m_spectrumCount == m_spectrumStep) {
            onSpectrumSample(m_spectrumSum / m_spectrumCount);
            m_spectrumSum = 0;
            m_spectrumCount = 0;
        }
    }

    m_stepSum += unweighted;
    if (++m_stepCount == m_historyStep)
        onHistoryStep(d);
}

void Engine::onHistoryStep(const Deviation &d)
{
    const double mean = m_stepSum / m_stepCount;
    m_stepSum = 0;
    m_stepCount = 0;
    const PhaseAt now{double(d.tick) / m_tickRate, d.phase};

    m_history[m_historyNext] = float(100 * mean);
    m_historyNext = (m_historyNext + 1) % m_history.size();
    m_historyFilled = std::min(m_historyFilled + 1, m_history.size());
    m_recent[m_recentNext] = now;
    m_recentNext = (m_recentNext + 1) % m_recent.size();
    m_recentFilled = std::min(m_recentFilled + 1, m_recent.size());

    if (!m_started) {
        m_started = true;
        m_start = now;
        m_boundaryPhase = now.phase;
        m_previousStep = now;
        return;
    }
    // Speed over this step, relative to the nominal tone, for the drift of short recordings.
    const double stepHz = m_mixHz + (now.phase - m_previousStep.phase) /
                                        (2 * std::numbers::pi * (now.t - m_previousStep.t));
    m_byStep.add(0.5 * (now.t + m_previousStep.t), stepHz / m_settings.toneHz - 1);

    // Whole turns: the phase at each turn's end, between this step and the last.
    const double boundary = m_start.t + double(m_turns + 1) * m_turnSeconds;
    if (now.t >= boundary) {
        const double f = (boundary - m_previousStep.t) / (now.t - m_previousStep.t);
        const double phase = m_previousStep.phase + f * (now.phase - m_previousStep.phase);
        const double turnHz =
            m_mixHz + (phase - m_boundaryPhase) / (2 * std::numbers::pi * m_turnSeconds);
        m_byTurn.add(boundary - 0.5 * m_turnSeconds, turnHz / m_settings.toneHz - 1);
        m_boundaryPhase = phase;
        ++m_turns;
    }

    if (now.t >= m_settleSeconds) {
        const double turn = std::fmod(now.t - m_start.t, m_turnSeconds) / m_turnSeconds;
        const auto bin = std::min<std::size_t>(kPolarBins - 1, std::size_t(turn * kPolarBins));
        m_polarSum[bin] += mean;
        ++m_polarCount[bin];
    }
    m_previousStep = now;
}

void Engine::onSpectrumSample(double value)
{
    m_segment[m_segmentNext] = float(value);
    m_segmentNext = (m_segmentNext + 1) % m_segment.size();
    m_segmentFilled = std::min(m_segmentFilled + 1, m_segment.size());
    if (m_segmentFilled < m_segment.size())
        return;
    // The first whole segment counts at once, then one every half segment.
    if (m_segments > 0 && ++m_sinceSegment < m_segment.size() / 2)
        return;
    m_sinceSegment = 0;
    std::vector<float> ordered(m_segment.size());
    std::rotate_copy(m_segment.begin(), m_segment.begin() + long(m_segmentNext), m_segment.end(),
                     ordered.begin());
    const std::vector<double> power = m_fft.hannPower(ordered);
    for (std::size_t k = 0; k < power.size(); ++k)
        m_powerSum[k] += power[k];
    ++m_segments;
}

void Engine::spectrumInto(Measurement &m) const
{
    const double rate = m_tickRate / m_spectrumStep;
    std::vector<double> power;
    std::size_t window = kSpectrumLength;
    if (m_segments > 0) {
        power = m_powerSum;
        for (double &p : power)
            p /= m_segments;
    } else {
        window = m_segmentFilled;
        if (double(window) < 2 * rate) // two seconds at least for a spectrum worth showing
            return;
        power = m_fft.hannPower(std::span(m_segment).first(window));
    }
    // The step average that made the spectrum's samples dimmed the higher lines: undo it.
    const auto boxcar = [&](double hz) {
        const double x = std::numbers::pi * hz / m_tickRate;
        return x == 0 ? 1.0 : std::sin(m_spectrumStep * x) / (m_spectrumStep * std::sin(x));
    };
    const double binHz = rate / double(kSpectrumLength);
    const double coherent = 0.5 * double(window); // Σ of the Hann window
    const std::size_t first = std::size_t(std::ceil(0.1 / binHz));
    const std::size_t last = std::min(power.size() - 2, std::size_t(200 / binHz));
    std::vector<double> amplitude(power.size(), 0.0);
    for (std::size_t k = first; k <= last; ++k) {
        amplitude[k] = 2 * std::sqrt(power[k]) / coherent / boxcar(double(k) * binHz);
        m.spectrum.push_back({double(k) * binHz, 100 * amplitude[k]});
    }

    // Lines: local maxima well above the floor, apart from stronger ones' side lobes.
    std::vector<double> sorted(amplitude.begin() + long(first), amplitude.begin() + long(last) + 1);
    std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
    const double floor = sorted[sorted.size() / 2];
    std::vector<std::size_t> candidates;
    for (std::size_t k = first; k <= last; ++k)
        if (amplitude[k] > amplitude[k - 1] && amplitude[k] >= amplitude[k + 1] &&
            amplitude[k] > 10 * floor && amplitude[k] >= kSmallestLine)
            candidates.push_back(k);
    std::sort(candidates.begin(), candidates.end(),
              [&](std::size_t a, std::size_t b) { return amplitude[a] > amplitude[b]; });
    const std::size_t lobe = 4 * ((kSpectrumLength + window - 1) / window);
    const double turnHz = m.rpm / 60;
    std::vector<std::size_t> taken;
    for (const std::size_t k : candidates) {
        if (int(taken.size()) == kMaxPeaks || amplitude[k] < amplitude[candidates[0]] / 30)
            break;
        if (std::any_of(taken.begin(), taken.end(),
                        [&](std::size_t t) { return (k > t ? k - t : t - k) <= lobe; }))
            continue;
        taken.push_back(k);
        const Line line = lineAt(power, k, kSpectrumLength, window, rate);
        Peak peak{line.hz, 100 * line.amplitude / boxcar(line.hz), std::nullopt};
        const long multiple = std::lround(line.hz / turnHz);
        // Half the window's resolution: a line's frequency is found far closer than that.
        const double tolerance = 0.5 * rate / double(window) + 0.005 * line.hz;
        if (multiple >= 1 && multiple <= 10 &&
            std::abs(line.hz - double(multiple) * turnHz) <= tolerance)
            peak.source = kMultiples[multiple];
        m.peaks.push_back(peak);
    }
}

Measurement Engine::measurement() const
{
    Measurement m;
    m.inputSeconds = double(m_inputSamples) / m_settings.sampleRate;
    m.inputSamples = m_inputSamples;
    m.peakLevel = m_peak;
    m.warnings.clipped = m_clipped;
    m.warnings.nonFiniteSamples = m_nonFinite;
    m.warnings.firstNonFiniteAt = double(m_firstNonFinite) / m_settings.sampleRate;
    m.strongestHz = m_strongestHz;
    m.toneHz = m_settings.toneHz;
    m.nominalRpm = m_settings.rpm;
    m.splitHz = m_settings.splitHz;
    m.historyRateHz = m_tickRate / m_historyStep;
    if (!m_locked) {
        m.status = m_elsewhere ? Status::ToneElsewhere : Status::NoToneYet;
        return m;
    }

    m.toneEndedAt = m_toneEndedAt;
    m.seconds = double(m_statisticTicks) / m_tickRate;
    m.settleSeconds = m_settleSeconds;
    m.status = m.seconds >= kMinimumSeconds ? Status::Measuring : Status::TooShort;
    if (m_demodulatedSamples > 0 && m_ticks > 0 && m_tonePower > 0) {
        const double tone = m_tonePower / double(m_ticks);
        const double rest = m_inputEnergy / double(m_demodulatedSamples) - tone;
        m.toneDb = rest > 0 ? 10 * std::log10(tone / rest) : 120;
        m.warnings.noisy = m.toneDb < kNoisyBelowDb;
    }

    // Mean frequency over whole turns once there is one; over all there is before.
    double meanHz = m_mixHz;
    if (m_turns > 0) {
        meanHz += (m_boundaryPhase - m_start.phase) /
                  (2 * std::numbers::pi * double(m_turns) * m_turnSeconds);
    } else if (m_started && m_previousStep.t > m_start.t) {
        meanHz += (m_previousStep.phase - m_start.phase) /
                  (2 * std::numbers::pi * (m_previousStep.t - m_start.t));
    }
    m.carrierHz = meanHz;
    m.speedErrorPercent = 100 * (meanHz / m_settings.toneHz - 1);
    m.rpm = m_settings.rpm * meanHz / m_settings.toneHz;
    m.driftPercentPerMinute = 100 * 60 * (m_turns >= 3 ? m_byTurn.slope() : m_byStep.slope());

    if (m_recentFilled >= 2) {
        const std::size_t size = m_recent.size();
        const PhaseAt &last = m_recent[(m_recentNext + size - 1) % size];
        const PhaseAt &first = m_recent[(m_recentNext + size - m_recentFilled) % size];
        const double hz =
            m_mixHz + (last.phase - first.phase) / (2 * std::numbers::pi * (last.t - first.t));
        m.recentSpeedErrorPercent = 100 * (hz / m_settings.toneHz - 1);
    }

    if (m_statisticTicks > 0) {
        const double n = double(m_statisticTicks);
        m.weighted2Sigma = 100 * m_weightedLevels.exceeded(0.05);
        m.unweighted2Sigma = 100 * m_unweightedLevels.exceeded(0.05);
        m.weightedRms = 100 * std::sqrt(m_weightedEnergy / n);
        m.wowRms = 100 * std::sqrt(m_wowEnergy / n);
        m.flutterRms = 100 * std::sqrt(m_flutterEnergy / n);
    }

    m.history.reserve(m_historyFilled);
    for (std::size_t i = 0; i < m_historyFilled; ++i)
        m.history.push_back(
            m_history[(m_historyNext + m_history.size() - m_historyFilled + i) % m_history.size()]);
    m.polar.resize(kPolarBins);
    for (int bin = 0; bin < kPolarBins; ++bin)
        m.polar[std::size_t(bin)] =
            m_polarCount[std::size_t(bin)] > 0
                ? float(100 * m_polarSum[std::size_t(bin)] / double(m_polarCount[std::size_t(bin)]))
                : 0.0f;
    spectrumInto(m);
    return m;
}

} // namespace meter
