#include "strobesimulator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

namespace simulator {

namespace {

// Runs a kernel may have before it is coarsened: a smear or a persistence that would need
// more costs no more than this.
constexpr int kMaxSmearRuns = 64;
constexpr int kMaxFrameRuns = 48;
constexpr double kWhite = 255;
constexpr float kNotPlain = -1; // a circle with more than one grey level
// Levels closer than this (a thousandth of a grey step) are one: resampling leaves rounding.
constexpr float kPlainSpread = 1.0f / 255 / 1000;
// Flashes a frame adds one by one; more go through the general kernel.
constexpr std::size_t kMaxFrameTaps = 32;

// out[u] = base[u] * baseShare + the sum of share * in[u + back] over the taps, for u from 0
// to `count` - 1; up to four taps a pass over rows that stay in the cache. No base: 0.
void sumShifted(const float *base, float baseShare, const std::vector<std::pair<int, float>> &taps,
                const float *in, float *out, int count)
{
    if (base) {
        for (int u = 0; u < count; ++u)
            out[u] = baseShare * base[u];
    } else {
        std::fill(out, out + count, 0.0f);
    }
    std::size_t j = 0;
    for (; j + 4 <= taps.size(); j += 4) {
        const float *a = in + taps[j].first;
        const float *b = in + taps[j + 1].first;
        const float *c = in + taps[j + 2].first;
        const float *d = in + taps[j + 3].first;
        const float wa = taps[j].second;
        const float wb = taps[j + 1].second;
        const float wc = taps[j + 2].second;
        const float wd = taps[j + 3].second;
        for (int u = 0; u < count; ++u)
            out[u] += wa * a[u] + wb * b[u] + wc * c[u] + wd * d[u];
    }
    for (; j < taps.size(); ++j) {
        const float *a = in + taps[j].first;
        const float wa = taps[j].second;
        for (int u = 0; u < count; ++u)
            out[u] += wa * a[u];
    }
}

using Real = long double; // turns over long times keep their fraction

// The picture in grey, and the same grey as RGB32 for the corners: converted here, a row
// at a time, since Qt's own conversion of a large image waits on threads that may never
// start when memory is short. Null images when there is not the memory.
std::pair<QImage, QImage> greyPictures(const QImage &picture)
{
    const int side = picture.width();
    QImage grey(side, side, QImage::Format_Grayscale8);
    QImage still(side, side, QImage::Format_RGB32);
    if (grey.isNull() || still.isNull())
        return {};
    const bool direct = picture.depth() == 32;
    for (int y = 0; y < side; ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        uchar *level = grey.scanLine(y);
        auto *out = reinterpret_cast<QRgb *>(still.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const int g = qGray(direct ? in[x] : picture.pixel(x, y));
            level[x] = uchar(g);
            out[x] = qRgb(g, g, g);
        }
    }
    return {grey, still};
}

} // namespace

void StrobeSimulator::clearDisc()
{
    m_grid = PolarGrid();
    m_still = QImage();
    for (auto *rows : {&m_smeared, &m_sum, &m_steady, &m_plain, &m_sumLevel})
        std::vector<float>().swap(*rows);
    std::vector<std::vector<float>>().swap(m_polar);
    std::vector<int>().swap(m_busy);
}

bool StrobeSimulator::setDisc(const QImage &picture)
{
    const int side = picture.width();
    clearDisc(); // the old disc's memory is free for the new one
    if (picture.isNull() || picture.height() != side || side > kMaxSide)
        return false;
    try {
        auto [grey, still] = greyPictures(picture);
        if (grey.isNull())
            return false;
        m_still = std::move(still);
        m_grid = PolarGrid(side, kMinAngles);
        // Most circles of a disc lie in its white: they look the same whatever the lamp
        // does, and only the others are kept, smeared and summed.
        const int angles = m_grid.angles();
        m_plain.assign(m_grid.rows(), kNotPlain);
        std::vector<float> samples(angles);
        for (int row = 0; row < m_grid.rows(); ++row) {
            m_grid.resampleRow(grey, row, samples.data());
            const auto [lowest, highest] = std::minmax_element(samples.begin(), samples.end());
            if (*highest - *lowest <= kPlainSpread) {
                m_plain[row] = samples[0];
                continue;
            }
            m_busy.push_back(row);
            m_polar.push_back(samples);
        }
        m_smeared.assign(m_busy.size() * std::size_t(smearedStride()), 0.0f);
        m_sum.assign(std::size_t(m_grid.rows()) * m_grid.stride(), 0.0f);
        m_sumLevel.assign(m_grid.rows(), kNotPlain);
    } catch (const std::bad_alloc &) {
        clearDisc();
        return false;
    }
    m_smearStale = true;
    return true;
}

void StrobeSimulator::setPlatterRpm(double rpm)
{
    rpm = std::isfinite(rpm) ? std::max(rpm, 0.0) : 0.0;
    if (rpm != m_rpm)
        m_smearStale = true;
    m_rpm = rpm;
}

void StrobeSimulator::setLight(const Light &light)
{
    m_light = light;
    m_smearStale = true;
}

// Each row becomes what one flash shows of it: the average of the row over the turn the
// platter makes while the flash gives light, weighted by that light. Tap i stands for the
// turns within half a sample of i samples.
void StrobeSimulator::smear()
{
    m_smearStale = false;
    m_steadyFlashes = 0;
    m_steady.clear();
    if (!givesLight(m_light))
        return; // every frame is dark
    const int angles = m_grid.angles();
    const double total = flashLight(m_light);
    const double perSecond = m_rpm / 60 * angles; // samples the disc turns in a second
    const LitSpan lit = litSpan(m_light);
    const auto first = static_cast<long long>(std::floor(lit.from * perSecond + 0.5));
    const auto last = static_cast<long long>(std::floor(lit.to * perSecond + 0.5));
    std::vector<double> taps(std::size_t(last - first + 1));
    for (long long i = first; i <= last; ++i)
        taps[std::size_t(i - first)] = (lightUpTo(m_light, (i + 0.5) / perSecond) -
                                        lightUpTo(m_light, (i - 0.5) / perSecond)) /
                                       total;
    const Kernel kernel = kernelFromTaps(taps, first, angles, kMaxSmearRuns);
    for (std::size_t slot = 0; slot < m_busy.size(); ++slot) {
        float *out = m_smeared.data() + slot * smearedStride();
        applyKernel(kernel, m_polar[slot].data(), out, angles, m_scratch);
        // The row goes on into its next turn, so that shifted reads need no wrapping.
        for (int i = 0; i < kRowPadding; ++i)
            out[angles + i] = out[i % angles];
    }
    sumSteadyFlashes();
}

// The flashes between the newest and the oldest lie wholly within the persistence at any
// time: their sum depends on the speed and the lamp alone, so frames add it as one row.
void StrobeSimulator::sumSteadyFlashes()
{
    const double period = flashPeriod(m_light);
    m_steadyFlashes = std::max(0, static_cast<int>(std::floor(eyeWindow() / period - 1)));
    const Real turnPerFlash = Real(m_rpm) / 60 * Real(period) * m_grid.angles();
    if (flashLight(m_light) <= 0 || std::llround(turnPerFlash * m_steadyFlashes) >= kRowPadding)
        m_steadyFlashes = 0;
    m_steadyTaps.clear();
    for (int j = 1; j <= m_steadyFlashes; ++j)
        m_steadyTaps.emplace_back(static_cast<int>(std::llround(turnPerFlash * j)), 1.0f);
    if (m_steadyFlashes == 0) {
        m_steady.clear();
        return;
    }
    const int stride = m_grid.stride();
    m_steady.resize(m_busy.size() * stride);
    for (std::size_t slot = 0; slot < m_busy.size(); ++slot)
        sumShifted(nullptr, 0, m_steadyTaps, m_smeared.data() + slot * smearedStride(),
                   m_steady.data() + slot * stride, stride);
}

double StrobeSimulator::eyeWindow() const
{
    const double period = flashPeriod(m_light);
    return std::isfinite(period) ? std::max(kPersistence, period) : kPersistence;
}

void StrobeSimulator::render(double seconds, QImage &frame)
{
    if (!hasDisc()) {
        frame = QImage();
        return;
    }
    if (m_smearStale)
        smear();
    if (!givesLight(m_light)) {
        frame = QImage(m_grid.side(), m_grid.side(), QImage::Format_RGB32);
        if (!frame.isNull())
            frame.fill(Qt::black);
        return;
    }

    const int angles = m_grid.angles();
    const double period = flashPeriod(m_light);
    const double total = flashLight(m_light);
    // Flash k lights the disc from k periods on, turned by the platter's turn at that time.
    const auto lastFlash = static_cast<long long>(std::floor(seconds / period));
    const double window = eyeWindow();
    const auto firstFlash = static_cast<long long>(std::floor((seconds - window) / period));
    const Real turnPerFlash = Real(m_rpm) / 60 * Real(period) * angles; // in samples
    const Real lastTurn = turnPerFlash * Real(lastFlash);
    const Real lastWhole = std::floor(lastTurn);
    const double fraction = static_cast<double>(lastTurn - lastWhole);
    const auto base = static_cast<long long>(std::fmod(lastWhole, Real(angles)));
    // The flashes' light within the persistence, at whole-sample turns behind the last
    // flash: their spacing is the same in every frame, so rounding it moves no frame against
    // another. The rows are summed as they stand behind the last flash, and the picture
    // turns them by the last flash's turn.
    std::vector<std::pair<int, float>> &taps = m_taps;
    taps.clear();
    double light = 0;
    double rounding = 0;
    double weighed = 0;
    long long behind = 0;
    const bool steady = m_steadyFlashes > 0;
    for (long long k = lastFlash; k >= firstFlash; --k) {
        const double start = k * period;
        const double share =
            (lightUpTo(m_light, seconds - start) - lightUpTo(m_light, seconds - window - start)) /
            total;
        if (share <= 0)
            continue;
        light += share;
        const long long j = lastFlash - k;
        const Real exact = turnPerFlash * Real(j);
        const long long back = std::llround(exact);
        const bool inSteady = steady && j >= 1 && j <= m_steadyFlashes;
        // Rounding each flash's turn would move the frame by the light-weighted mean of
        // the roundings, which changes as flashes come and go: the picture turns it back.
        rounding += (inSteady ? 1 : share) * static_cast<double>(Real(back) - exact);
        weighed += inSteady ? 1 : share;
        if (inSteady)
            continue; // in the steady sum
        behind = std::max(behind, back);
        if (!taps.empty() && taps.back().first == back)
            taps.back().second += static_cast<float>(share);
        else
            taps.emplace_back(static_cast<int>(back), static_cast<float>(share));
    }
    // Over one flash or more the eye adapts to the light; under rarer flashes it sees them
    // fade. The rows come out in grey levels.
    const double gain = kWhite / std::max(light, 1.0);
    for (auto &tap : taps)
        tap.second = static_cast<float>(tap.second * gain);

    const int stride = m_grid.stride();
    // A plain circle is its level times the light; it is rewritten only when that changes.
    double weight = steady ? gain * m_steadyFlashes : 0;
    for (const auto &tap : taps)
        weight += tap.second;
    for (int row = 0; row < m_grid.rows(); ++row) {
        if (m_plain[row] == kNotPlain)
            continue;
        const auto level = static_cast<float>(m_plain[row] * weight);
        if (m_sumLevel[row] != level) {
            float *out = m_sum.data() + std::size_t(row) * stride;
            std::fill(out, out + stride, level);
            m_sumLevel[row] = level;
        }
    }
    if (taps.size() <= kMaxFrameTaps && behind < kRowPadding) {
        for (std::size_t slot = 0; slot < m_busy.size(); ++slot)
            sumShifted(steady ? m_steady.data() + slot * stride : nullptr, static_cast<float>(gain),
                       taps, m_smeared.data() + slot * smearedStride(),
                       m_sum.data() + std::size_t(m_busy[slot]) * stride, stride);
    } else {
        // Many flashes, or a long way between them: the general kernel.
        if (steady) {
            for (const auto &[back, share] : m_steadyTaps)
                taps.emplace_back(back, static_cast<float>(share * gain));
            for (const auto &[back, share] : taps)
                behind = std::max<long long>(behind, back);
        }
        std::vector<double> weights(std::size_t(behind + 1), 0.0);
        for (const auto &[back, share] : taps)
            weights[std::size_t(behind - back)] += share;
        const Kernel kernel = kernelFromTaps(weights, -behind, angles, kMaxFrameRuns);
        for (std::size_t slot = 0; slot < m_busy.size(); ++slot) {
            float *out = m_sum.data() + std::size_t(m_busy[slot]) * stride;
            applyKernel(kernel, m_smeared.data() + slot * smearedStride(), out, angles, m_scratch);
            out[angles] = out[0];
        }
    }
    const double turn =
        static_cast<double>(base) + fraction + (weighed > 0 ? rounding / weighed : 0);
    m_grid.render(m_sum.data(), turn, m_still, static_cast<float>(light * gain), frame);
}

QImage StrobeSimulator::frame(double seconds)
{
    QImage image;
    render(seconds, image);
    return image;
}

} // namespace simulator
