#include "search.h"

#include <algorithm>
#include <cmath>

namespace meter {

namespace {

constexpr double kBlockSeconds = 0.3; // at least, in a power of two of samples
constexpr double kSilentDb = -70;     // RMS under which a block counts as silence
constexpr double kLowestLineHz = 10;  // lines under this are not a tone
constexpr double kLineShare = 0.5;    // a line holds this share of a block's power at least
constexpr double kLineWidth = 0.04;   // of its frequency either side: wow smears a line

std::size_t blockLength(double rate)
{
    std::size_t n = 512;
    while (double(n) < kBlockSeconds * rate)
        n *= 2;
    return n;
}

} // namespace

BlockReading readBlock(std::span<const float> block, double rate, double toneHz, RealFft &fft)
{
    BlockReading r;
    double sum = 0, squares = 0;
    for (const float x : block)
        sum += x, squares += double(x) * x;
    const double n = double(block.size());
    const double mean = sum / n;
    r.meanSquare = std::max(0.0, squares / n - mean * mean);
    const double floor = std::pow(10.0, kSilentDb / 10);
    if (r.meanSquare < floor) {
        r.kind = squares / n < floor ? BlockKind::Silent : BlockKind::Constant;
        return r;
    }
    std::vector<float> centred(block.begin(), block.end());
    for (float &x : centred)
        x = float(x - mean);
    const std::vector<double> power = fft.hannPower(centred);
    const double binHz = rate / double(fft.length());
    const std::size_t first = std::size_t(std::ceil(kLowestLineHz / binHz));
    std::size_t strongest = first;
    double total = 0;
    for (std::size_t k = first; k + 1 < power.size(); ++k) {
        total += power[k];
        if (power[k] > power[strongest])
            strongest = k;
    }
    r.hz = lineAt(power, strongest, fft.length(), block.size(), rate).hz;
    const auto width = std::size_t(std::max(3.0, std::ceil(kLineWidth * r.hz / binHz)));
    double line = 0;
    for (std::size_t k = strongest > first + width ? strongest - width : first;
         k <= std::min(power.size() - 2, strongest + width); ++k)
        line += power[k];
    if (!(total > 0) || line < kLineShare * total)
        r.kind = BlockKind::Noise;
    else
        r.kind =
            std::abs(r.hz / toneHz - 1) <= kToneWindow ? BlockKind::Tone : BlockKind::Elsewhere;
    return r;
}

ToneSearch::ToneSearch(double rate, double toneHz)
    : m_rate(rate), m_toneHz(toneHz), m_length(blockLength(rate)), m_fft(m_length)
{
    m_block.reserve(m_length);
}

void ToneSearch::restart()
{
    m_block.clear();
    m_previous.clear();
    m_run.clear();
    m_runBlocks = 0;
}

std::optional<FoundTone> ToneSearch::push(std::span<const float> samples, long long first)
{
    std::size_t used = 0;
    while (used < samples.size()) {
        const std::size_t take = std::min(samples.size() - used, m_length - m_block.size());
        m_block.insert(m_block.end(), samples.begin() + long(used),
                       samples.begin() + long(used + take));
        used += take;
        if (m_block.size() < m_length)
            break;
        const long long blockFirst = first + static_cast<long long>(used - m_length);
        const BlockReading r = readBlock(m_block, m_rate, m_toneHz, m_fft);
        ++m_seen[std::size_t(r.kind)];
        if (r.kind != BlockKind::Silent && r.kind != BlockKind::Constant)
            m_strongestHz = r.hz;
        if (r.kind == BlockKind::Tone) {
            if (m_runBlocks == 0) {
                m_run = m_previous;
                m_runFirst = blockFirst - static_cast<long long>(m_previous.size());
                m_hzSum = 0;
            }
            m_run.insert(m_run.end(), m_block.begin(), m_block.end());
            ++m_runBlocks;
            m_hzSum += r.hz;
            m_meanSquare = r.meanSquare;
            // Steady: the tone blocks after the first cover kSteadySeconds.
            if (double(m_runBlocks - 1) * double(m_length) >= kSteadySeconds * m_rate) {
                FoundTone found{m_hzSum / m_runBlocks, m_meanSquare, m_runFirst, std::move(m_run),
                                used};
                restart();
                return found;
            }
        } else {
            m_runBlocks = 0;
            m_run.clear();
        }
        m_previous.swap(m_block);
        m_block.clear();
    }
    return std::nullopt;
}

NoTone ToneSearch::noTone() const
{
    const auto seen = [&](BlockKind kind) { return m_seen[std::size_t(kind)] > 0; };
    if (seen(BlockKind::Tone) || seen(BlockKind::Elsewhere))
        return NoTone::TooQuiet; // a tone, but not steady long enough (or too short)
    if (seen(BlockKind::Noise))
        return NoTone::Noise;
    if (seen(BlockKind::Constant))
        return NoTone::Constant;
    return NoTone::Silent;
}

} // namespace meter
