#pragma once
// Where the tone is: the input in short blocks, each told by its spectrum as silence, a
// constant, noise, a tone elsewhere or the tone; a run of tone blocks steady for
// kSteadySeconds opens a segment. The block before the run and the run itself are handed back
// for demodulation, so that the segment can start where the tone does.

#include "fourier.h"
#include "meter.h"

#include <optional>
#include <span>
#include <vector>

namespace meter {

enum class BlockKind { Silent, Constant, Noise, Elsewhere, Tone };

struct BlockReading
{
    BlockKind kind = BlockKind::Silent;
    double hz = 0;         // the strongest line (Noise, Elsewhere, Tone)
    double meanSquare = 0; // of the block without its mean
};

// One block told apart (exposed for its tests).
BlockReading readBlock(std::span<const float> block, double rate, double toneHz, RealFft &fft);

struct FoundTone
{
    double hz = 0;              // where to mix
    double meanSquare = 0;      // the tone's mean square, for its onset
    long long firstSample = 0;  // input index of samples[0]
    std::vector<float> samples; // from the block before the tone to the end of the run
    std::size_t used = 0;       // of the samples pushed with this call
};

class ToneSearch
{
public:
    ToneSearch(double rate, double toneHz);

    // Samples from input index `first` on; a steady tone found in them is returned.
    std::optional<FoundTone> push(std::span<const float> samples, long long first);
    // Searches afresh from the next samples (after a segment ended).
    void restart();

    // Why no tone was found, over all blocks looked at since the start.
    NoTone noTone() const;
    bool toneSeen() const { return m_seen[std::size_t(BlockKind::Tone)] > 0; }
    bool elsewhere() const { return m_seen[std::size_t(BlockKind::Elsewhere)] > 0; }
    double strongestHz() const { return m_strongestHz; }

private:
    double m_rate;
    double m_toneHz;
    std::size_t m_length;
    RealFft m_fft;
    std::vector<float> m_block;
    std::vector<float> m_previous;
    std::vector<float> m_run;
    long long m_runFirst = 0;
    int m_runBlocks = 0;
    double m_hzSum = 0;
    double m_meanSquare = 0;
    long long m_seen[5] = {};
    double m_strongestHz = 0;
};

} // namespace meter
