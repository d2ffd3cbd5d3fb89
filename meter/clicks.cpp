#include "clicks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace meter {

namespace {

// Detection: clicks are broadband, rumble and hum are not.
constexpr double kHighPassHz = 1000;
constexpr double kEnvelopeSeconds = 0.25e-3; // the energy envelope's time constant
// A candidate's envelope stands this far over the noise floor (9 dB): Gaussian noise's own
// envelope stays under it, a click 20 dB over the noise's RMS is well above.
constexpr double kOverFloor = 8;
// In digital silence, the floor is this share of the loudest envelope so far.
constexpr double kSilentFloor = 1e-4;
constexpr double kBlockSeconds = 0.1;       // the floor is a median over blocks this long
constexpr std::size_t kFloorBlocks = 8;     // and over this many of them
constexpr double kRefractorySeconds = 5e-3; // peaks closer than this are one click
// A click's snippet: before and after its envelope peak, and the template's window.
constexpr double kBeforeSeconds = 1.5e-3;
constexpr double kAfterSeconds = 4.5e-3;
constexpr double kLagSeconds = 0.5e-3; // where the click may lie against its envelope peak
constexpr int kPerQuarterTurn = 3;     // candidates kept per quarter of a nominal turn
// The period's histogram: bins of 0.25 % of the period.
constexpr double kBinWidth = 0.0025;
// A turn's click is looked for within this share of the period of where it is due.
constexpr double kSlotWindow = 0.03;
constexpr std::size_t kTemplateClicks = 64; // the strongest clicks make the template
// A match: normalised correlation at least this, and at least this share of the typical
// click's size.
constexpr double kMatch = 0.5;
constexpr double kMatchSize = 0.3;
// Two clicks a turn apart are joined when their interval is within this many of the turns'
// scatter (robust: 1.4826 MADs) of the usual one, or this many samples.
constexpr double kJoinScatters = 8;
constexpr double kJoinSamples = 3;
// and never more than this share of a turn: a deck's speed changes from one turn to the next
// by a few thousandths of a percent, far under 0.1 %.
constexpr double kJoinMostShare = 0.001;
// The anchor's neighbours are looked for within this share of a period a turn.
constexpr double kAnchorShare = 0.002;
// The usual interval is the median of this many turns either side.
constexpr std::size_t kLocalTurns = 5;
// This many turns in a row without a timed click end the groove.
constexpr std::size_t kGrooveGap = 6;

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Σ t[j] s[offset + j]
double dot(std::span<const float> t, std::span<const float> s, std::size_t offset)
{
    double sum = 0;
    for (std::size_t j = 0; j < t.size(); ++j)
        sum += double(t[j]) * double(s[offset + j]);
    return sum;
}

double energyOf(std::span<const float> s)
{
    return dot(s, s, 0);
}

struct Match
{
    double lag = 0;         // samples, to a fraction, from the snippet's window
    double correlation = 0; // normalised
    double size = 0;        // the snippet's projection on the template
};

// The template against a snippet at every lag from 0 to 2·lagRange; the peak interpolated by
// the parabola through it and its neighbours.
Match match(std::span<const float> templ, double templEnergy, std::span<const float> snippet,
            std::size_t lagRange)
{
    const std::size_t lags = 2 * lagRange + 1;
    std::vector<double> c(lags);
    for (std::size_t l = 0; l < lags; ++l)
        c[l] = dot(templ, snippet, l);
    const std::size_t best = std::size_t(std::max_element(c.begin(), c.end()) - c.begin());
    Match m;
    m.lag = double(best) - double(lagRange);
    if (best > 0 && best + 1 < lags) {
        const double curvature = c[best - 1] - 2 * c[best] + c[best + 1];
        if (curvature < 0)
            m.lag += 0.5 * (c[best - 1] - c[best + 1]) / curvature;
    }
    const double window = energyOf(snippet.subspan(best, templ.size()));
    m.correlation = window > 0 && templEnergy > 0 ? c[best] / std::sqrt(window * templEnergy) : 0;
    m.size = templEnergy > 0 ? c[best] / templEnergy : 0;
    return m;
}

// Least-squares slope of y against x.
double slope(std::span<const double> x, std::span<const double> y)
{
    const double n = double(x.size());
    const double mx = std::accumulate(x.begin(), x.end(), 0.0) / n;
    const double my = std::accumulate(y.begin(), y.end(), 0.0) / n;
    double sxy = 0, sxx = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
    }
    return sxx > 0 ? sxy / sxx : 0;
}

// Residuals of y about the least-squares parabola in x (none for fewer than 4 points).
std::vector<double> parabolaResiduals(std::span<const double> x, std::span<const double> y)
{
    const std::size_t n = x.size();
    if (n < 4)
        return {};
    const double mx = std::accumulate(x.begin(), x.end(), 0.0) / double(n);
    double spread = 0;
    for (const double v : x)
        spread = std::max(spread, std::abs(v - mx));
    // Normal equations in u = (x − mean) / spread, solved by Cramer's rule.
    std::array<double, 5> s{};
    std::array<double, 3> r{};
    const double y0 = y[0];
    for (std::size_t i = 0; i < n; ++i) {
        const double u = spread > 0 ? (x[i] - mx) / spread : 0;
        double p = 1;
        for (std::size_t k = 0; k < 5; ++k, p *= u) {
            s[k] += p;
            if (k < 3)
                r[k] += p * (y[i] - y0);
        }
    }
    const auto det3 = [](double a, double b, double c, double d, double e, double f, double g,
                         double h, double i) {
        return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    };
    const double d = det3(s[0], s[1], s[2], s[1], s[2], s[3], s[2], s[3], s[4]);
    if (d == 0)
        return {};
    const double c0 = det3(r[0], s[1], s[2], r[1], s[2], s[3], r[2], s[3], s[4]) / d;
    const double c1 = det3(s[0], r[0], s[2], s[1], r[1], s[3], s[2], r[2], s[4]) / d;
    const double c2 = det3(s[0], s[1], r[0], s[1], s[2], r[1], s[2], s[3], r[2]) / d;
    std::vector<double> residuals(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double u = spread > 0 ? (x[i] - mx) / spread : 0;
        residuals[i] = (y[i] - y0) - (c0 + u * (c1 + u * c2));
    }
    return residuals;
}

// Their RMS, with n − 3 degrees of freedom.
double parabolaScatter(std::span<const double> x, std::span<const double> y)
{
    const std::vector<double> residuals = parabolaResiduals(x, y);
    double sum = 0;
    for (const double e : residuals)
        sum += e * e;
    return residuals.empty() ? 0 : std::sqrt(sum / double(residuals.size() - 3));
}

} // namespace

ClickTimer::ClickTimer(const ClickSettings &settings)
    : m_settings(settings), m_highPass(butterworth(4, kHighPassHz, settings.sampleRate, true), 1.0)
{
    const double fs = settings.sampleRate;
    m_envelopeAlpha = 1 - std::exp(-1 / (kEnvelopeSeconds * fs));
    m_lag = std::size_t(std::lround(kLagSeconds * fs));
    m_before = std::size_t(std::lround(kBeforeSeconds * fs)) + m_lag;
    m_after = std::size_t(std::lround(kAfterSeconds * fs)) + m_lag;
    m_block = std::size_t(std::lround(kBlockSeconds * fs));
    m_refractory = std::llround(kRefractorySeconds * fs);
    m_bucket = std::max(1LL, std::llround(60 * fs / settings.rpm / 4));
}

void ClickTimer::push(std::span<const float> samples)
{
    for (const float x : samples) {
        const double v = std::isfinite(x) ? double(x) : 0.0; // a dropout reads as silence
        if (!m_started) {
            m_highPass.settleAt(v);
            m_started = true;
        }
        const double y = m_highPass(v);
        m_envelope += m_envelopeAlpha * (y * y - m_envelope);
        m_signal.push_back(float(y));
        m_energy.push_back(float(m_envelope));
    }
    m_pushed += static_cast<long long>(samples.size());
    while (m_signal.size() >= m_before + m_block + m_after)
        analyseBlock(m_block);
}

void ClickTimer::analyseBlock(std::size_t count)
{
    const auto first = std::ptrdiff_t(m_before);
    const auto last = first + std::ptrdiff_t(count);
    std::vector<float> region(m_energy.begin() + first, m_energy.begin() + last);
    std::nth_element(region.begin(), region.begin() + region.size() / 2, region.end());
    m_floors.push_back(region[region.size() / 2]);
    if (m_floors.size() > kFloorBlocks)
        m_floors.erase(m_floors.begin());
    std::vector<double> floors(m_floors.begin(), m_floors.end());
    const double floor = median(floors);

    bool inPeak = false;
    Candidate best;
    const auto emit = [&] {
        if (inPeak)
            keep(best);
        inPeak = false;
    };
    for (auto n = first; n < last; ++n) {
        const float e = m_energy[std::size_t(n)];
        m_loudest = std::max(m_loudest, e);
        const double threshold =
            std::max({kOverFloor * floor, kSilentFloor * double(m_loudest), 1e-20});
        if (e <= threshold) {
            emit();
            continue;
        }
        if (!inPeak || e > best.energy) {
            best.at = m_base + n;
            best.energy = e;
            best.from = best.at - static_cast<long long>(m_before);
            inPeak = true;
        }
    }
    emit();

    m_signal.erase(m_signal.begin(), m_signal.begin() + std::ptrdiff_t(count));
    m_energy.erase(m_energy.begin(), m_energy.begin() + std::ptrdiff_t(count));
    m_base += static_cast<long long>(count);
}

void ClickTimer::keep(Candidate candidate)
{
    if (!m_candidates.empty() && candidate.at - m_candidates.back().at < m_refractory) {
        if (candidate.energy <= m_candidates.back().energy)
            return;
        m_candidates.pop_back();
    }
    const auto from = std::size_t(candidate.from - m_base);
    candidate.snippet.assign(m_signal.begin() + std::ptrdiff_t(from),
                             m_signal.begin() + std::ptrdiff_t(from + m_before + m_after));
    m_candidates.push_back(std::move(candidate));
    // Crackle: only the strongest few of each quarter turn are kept, so memory stays small.
    const long long bucket = m_candidates.back().at / m_bucket;
    auto begin = m_candidates.end();
    while (begin != m_candidates.begin() && std::prev(begin)->at / m_bucket == bucket)
        --begin;
    if (m_candidates.end() - begin > kPerQuarterTurn)
        m_candidates.erase(
            std::min_element(begin, m_candidates.end(), [](const Candidate &a, const Candidate &b) {
                return a.energy < b.energy;
            }));
}

void ClickTimer::flush()
{
    // The last samples have no samples after them: silence stands in.
    const std::size_t pending = m_signal.size();
    if (pending <= m_before)
        return;
    m_signal.resize(pending + m_after, 0.0f);
    m_energy.resize(pending + m_after, 0.0f);
    analyseBlock(pending - m_before);
}

ClickReading ClickTimer::reading() const
{
    ClickTimer rest = *this;
    rest.flush();
    return rest.evaluate();
}

ClickReading ClickTimer::evaluate() const
{
    const double fs = m_settings.sampleRate;
    const double nominal = 60 * fs / m_settings.rpm; // samples a turn
    ClickReading r;
    r.nominalRpm = m_settings.rpm;
    r.inputSeconds = double(m_pushed) / fs;
    const std::vector<Candidate> &c = m_candidates;
    if (c.size() < 3)
        return r;

    // The period: the commonest spacing of candidates, within the range looked for.
    const double shortest = kClickShortestPeriod * nominal;
    const double longest = kClickLongestPeriod * nominal;
    const auto bins = std::size_t(std::log(longest / shortest) / kBinWidth) + 1;
    std::vector<int> histogram(bins + 2, 0);
    const auto binOf = [&](double d) {
        return std::size_t(std::log(d / shortest) / kBinWidth) + 1;
    };
    for (std::size_t i = 0; i < c.size(); ++i)
        for (std::size_t j = i + 1; j < c.size() && double(c[j].at - c[i].at) <= longest; ++j)
            if (const double d = double(c[j].at - c[i].at); d >= shortest)
                ++histogram[binOf(d)];
    std::size_t peak = 1;
    int peakCount = 0;
    for (std::size_t b = 1; b <= bins; ++b)
        if (const int n = histogram[b - 1] + histogram[b] + histogram[b + 1]; n > peakCount) {
            peakCount = n;
            peak = b;
        }
    if (peakCount < 2)
        return r;
    // A turn's multiples collect as many spacings, less the clicks missed, and the wider
    // bins of the longer spacings more crackle: take the shortest period that holds up.
    const auto scoreAt = [&](double d) {
        const std::size_t b = binOf(d);
        return b >= 1 && b <= bins ? histogram[b - 1] + histogram[b] + histogram[b + 1] : 0;
    };
    for (int m = 4; m >= 2; --m) {
        const double shorter = std::exp((double(peak) - 0.5) * kBinWidth) * shortest / m;
        if (shorter >= shortest && 2 * scoreAt(shorter) >= peakCount) {
            peak = binOf(shorter);
            peakCount = scoreAt(shorter);
            break;
        }
    }
    std::vector<double> spacings;
    for (std::size_t i = 0; i < c.size(); ++i)
        for (std::size_t j = i + 1; j < c.size() && double(c[j].at - c[i].at) <= longest; ++j)
            if (const double d = double(c[j].at - c[i].at);
                d >= shortest && binOf(d) + 1 >= peak && binOf(d) <= peak + 1)
                spacings.push_back(d);
    double period = median(spacings);
    const double window = kSlotWindow * period;

    // Candidates within the window of a time.
    const auto near = [&](double t, double within) {
        const auto lo = std::lower_bound(c.begin(), c.end(), t - within,
                                         [](const Candidate &a, double v) { return a.at < v; });
        const auto hi = std::upper_bound(c.begin(), c.end(), t + within,
                                         [](double v, const Candidate &a) { return v < a.at; });
        return std::pair(std::size_t(lo - c.begin()), std::size_t(hi - c.begin()));
    };
    // The anchor: the candidate with the most neighbours close to whole periods away (crackle
    // has neighbours in a wide window too, but seldom on the grid).
    std::size_t anchor = 0;
    int anchorScore = -1;
    for (std::size_t i = 0; i < c.size(); ++i) {
        int score = 0;
        for (const double k : {-4.0, -3.0, -2.0, -1.0, 1.0, 2.0, 3.0, 4.0}) {
            const auto [lo, hi] = near(double(c[i].at) + k * period,
                                       std::abs(k) * kAnchorShare * period + kJoinSamples);
            score += hi > lo ? 1 : 0;
        }
        if (score > anchorScore || (score == anchorScore && c[i].energy > c[anchor].energy)) {
            anchorScore = score;
            anchor = i;
        }
    }

    // Walk along the period both ways: one slot a turn, holding the candidates near its time.
    struct Slot
    {
        long long turn = 0;
        std::vector<std::size_t> members;
    };
    std::vector<Slot> slots;
    const double end = double(m_pushed);
    for (const int direction : {-1, 1}) {
        double lastAt = double(c[anchor].at);
        long long lastTurn = 0;
        double step = period;
        bool lastSingle = true;
        for (long long turn = direction > 0 ? 0 : -1;; turn += direction) {
            const double due = lastAt + double(turn - lastTurn) * step;
            if (due < -window || due > end + window)
                break;
            const auto [lo, hi] = near(due, window);
            Slot slot{turn, {}};
            for (std::size_t i = lo; i < hi; ++i)
                slot.members.push_back(i);
            if (!slot.members.empty()) {
                const std::size_t strongest = *std::max_element(
                    slot.members.begin(), slot.members.end(),
                    [&](std::size_t a, std::size_t b) { return c[a].energy < c[b].energy; });
                const bool single = slot.members.size() == 1;
                // Follow a drifting speed from turns that clicked once.
                if (single && lastSingle && std::abs(turn - lastTurn) == 1)
                    step += 0.2 * (std::abs(double(c[strongest].at) - lastAt) - step);
                lastAt = double(c[strongest].at);
                lastTurn = turn;
                lastSingle = single;
            }
            slots.push_back(std::move(slot));
        }
    }
    std::sort(slots.begin(), slots.end(),
              [](const Slot &a, const Slot &b) { return a.turn < b.turn; });

    // The click's shape: the strongest single clicks, aligned and averaged.
    std::vector<std::size_t> singles;
    for (const Slot &slot : slots)
        if (slot.members.size() == 1)
            singles.push_back(slot.members.front());
    if (singles.size() < 3)
        return r;
    std::sort(singles.begin(), singles.end(),
              [&](std::size_t a, std::size_t b) { return c[a].energy > c[b].energy; });
    if (singles.size() > kTemplateClicks)
        singles.resize(kTemplateClicks);
    const std::size_t length = m_before + m_after - 2 * m_lag;
    std::vector<float> templ(c[singles.front()].snippet.begin() + std::ptrdiff_t(m_lag),
                             c[singles.front()].snippet.begin() + std::ptrdiff_t(m_lag + length));
    for (int pass = 0; pass < 2; ++pass) {
        const double templEnergy = energyOf(templ);
        std::vector<double> sum(length, 0.0);
        for (const std::size_t i : singles) {
            const Match m = match(templ, templEnergy, c[i].snippet, m_lag);
            const auto offset = std::size_t(std::lround(m.lag) + static_cast<long>(m_lag));
            for (std::size_t j = 0; j < length; ++j)
                sum[j] += c[i].snippet[offset + j];
        }
        for (std::size_t j = 0; j < length; ++j)
            templ[j] = float(sum[j] / double(singles.size()));
    }
    const double templEnergy = energyOf(templ);

    // Every candidate against the template: a click matches its shape and its size.
    std::vector<Match> matches(c.size());
    std::vector<double> sizes;
    for (const Slot &slot : slots)
        for (const std::size_t i : slot.members) {
            matches[i] = match(templ, templEnergy, c[i].snippet, m_lag);
            if (slot.members.size() == 1)
                sizes.push_back(matches[i].size);
        }
    const double typical = median(sizes);
    struct Timed
    {
        long long turn;
        double at; // samples
    };
    // Each slot's matches: how many, and the time of the last.
    const std::size_t count = slots.size();
    std::vector<int> clicksInSlot(count, 0);
    std::vector<double> atInSlot(count, 0);
    for (std::size_t s = 0; s < count; ++s)
        for (const std::size_t i : slots[s].members)
            if (matches[i].correlation >= kMatch && matches[i].size >= kMatchSize * typical) {
                ++clicksInSlot[s];
                atInSlot[s] = double(c[i].from) + double(m_lag) + matches[i].lag;
            }
    // A click is the groove's when a turn joins it to a neighbour at the period the turns
    // themselves keep (crackle in the window falls anywhere in it).
    std::vector<std::size_t> at;   // slots whose click and the next's are single
    std::vector<double> intervals; // and the time between them
    for (std::size_t s = 0; s + 1 < count; ++s)
        if (clicksInSlot[s] == 1 && clicksInSlot[s + 1] == 1) {
            at.push_back(s);
            intervals.push_back(atInSlot[s + 1] - atInSlot[s]);
        }
    if (intervals.size() < 2)
        return r;
    // The usual interval near each turn (a drifting speed moves it), and the scatter about it.
    std::vector<double> usual(intervals.size()), deviations(intervals.size());
    for (std::size_t i = 0; i < intervals.size(); ++i) {
        const std::size_t from = i > kLocalTurns ? i - kLocalTurns : 0;
        const std::size_t to = std::min(intervals.size(), i + kLocalTurns + 1);
        usual[i] = median(
            {intervals.begin() + std::ptrdiff_t(from), intervals.begin() + std::ptrdiff_t(to)});
        deviations[i] = std::abs(intervals[i] - usual[i]);
    }
    const double scatter = 1.4826 * median(deviations);
    std::vector<bool> timedSlot(count, false);
    std::vector<double> slotUsual(count, 0);
    for (std::size_t i = 0; i < intervals.size(); ++i)
        if (deviations[i] <=
            std::clamp(kJoinScatters * scatter, kJoinSamples, kJoinMostShare * usual[i])) {
            timedSlot[at[i]] = timedSlot[at[i] + 1] = true;
            slotUsual[at[i]] = slotUsual[at[i] + 1] = usual[i];
        }
    // The groove: the longest stretch of timed clicks that no run of kGrooveGap untimed turns
    // breaks (music before it, an arm lifted after it), and whose clicks on either side of
    // an untimed turn still keep to the grid: crackle that happens to keep the period lies
    // off it.
    const auto onGrid = [&](std::size_t from, std::size_t to) {
        const double turns = double(to - from);
        return std::abs(atInSlot[to] - atInSlot[from] - turns * slotUsual[from]) <=
               turns * kJoinMostShare * slotUsual[from];
    };
    std::size_t bestFrom = 0, bestTo = 0, bestTimed = 0;
    for (std::size_t s = 0; s < count;) {
        if (!timedSlot[s]) {
            ++s;
            continue;
        }
        std::size_t end = s, timedHere = 0, gap = 0;
        for (std::size_t t = s; t < count && gap < kGrooveGap; ++t) {
            if (timedSlot[t] && t > end + 1 && !onGrid(end, t))
                break;
            gap = timedSlot[t] ? 0 : gap + 1;
            if (timedSlot[t]) {
                end = t;
                ++timedHere;
            }
        }
        if (timedHere > bestTimed) {
            bestFrom = s;
            bestTo = end;
            bestTimed = timedHere;
        }
        s = end + 1;
    }
    std::vector<Timed> timed;
    for (std::size_t s = bestFrom; s <= bestTo && bestTimed > 0; ++s)
        if (timedSlot[s])
            timed.push_back({slots[s].turn, atInSlot[s]});
    const auto slotOf = [&](long long turn) { return std::size_t(turn - slots.front().turn); };
    const std::size_t from = timed.empty() ? 0 : slotOf(timed.front().turn);
    const std::size_t to = timed.empty() ? 0 : slotOf(timed.back().turn);
    // Regular: at least three clicks, and most turns of the groove timed.
    if (timed.size() < 3 || 2 * timed.size() < to - from + 1)
        return r;
    for (std::size_t s = from; s <= to; ++s) {
        r.missingClicks += clicksInSlot[s] == 0 ? 1 : 0;
        r.doubledClicks += clicksInSlot[s] > 1 ? 1 : 0;
    }

    const Timed &first = timed.front();
    const Timed &last = timed.back();
    const double measured = (last.at - first.at) / double(last.turn - first.turn);
    if (std::abs(measured / nominal - 1) > kClickPeriodTolerance) {
        r.refusal = ClickRefusal::WrongPeriod;
        r.foundRpm = 60 * fs / measured;
        return r;
    }

    std::vector<double> times, rpms, turnNumbers, clickTimes;
    for (std::size_t i = 0; i < timed.size(); ++i) {
        turnNumbers.push_back(double(timed[i].turn));
        clickTimes.push_back(timed[i].at / fs);
        if (i + 1 < timed.size() && timed[i + 1].turn == timed[i].turn + 1) {
            const double seconds = (timed[i + 1].at - timed[i].at) / fs;
            r.perTurn.push_back({(timed[i].at + timed[i + 1].at) / (2 * fs), 60 / seconds});
            times.push_back(r.perTurn.back().atSeconds);
            rpms.push_back(r.perTurn.back().rpm);
        }
    }
    r.turns = int(r.perTurn.size());
    r.turnsLeftOut = int(last.turn - first.turn) - r.turns;
    if (r.turns < kClickMinimumTurns) {
        r.refusal = ClickRefusal::TooFewTurns;
        return r;
    }

    const double span = (last.at - first.at) / fs; // N T
    r.rpm = 60 * double(last.turn - first.turn) / span;
    r.speedErrorPercent = 100 * (r.rpm / m_settings.rpm - 1);
    const double mean = std::accumulate(rpms.begin(), rpms.end(), 0.0) / double(rpms.size());
    double squares = 0;
    for (const double v : rpms)
        squares += (v - mean) * (v - mean);
    r.rpmSd = std::sqrt(squares / double(rpms.size() - 1));
    const auto [lowest, highest] = std::minmax_element(rpms.begin(), rpms.end());
    r.rpmMin = *lowest;
    r.rpmMax = *highest;
    r.driftPercentPerMinute = 100 * 60 * slope(times, rpms) / m_settings.rpm;
    r.timingScatterSeconds = parabolaScatter(turnNumbers, clickTimes);
    r.uncertaintyPercent = 100 * std::sqrt(2.0) * r.timingScatterSeconds / span;
    r.refusal = ClickRefusal::None;
    return r;
}

} // namespace meter
