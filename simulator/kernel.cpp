#include "kernel.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace simulator {

namespace {

// Taps equal to this relative tolerance are one run: a lamp of constant brightness gives
// taps that differ only by rounding.
constexpr double kEqualTaps = 1e-9;

long long modulo(long long value, int angles)
{
    const long long m = value % angles;
    return m < 0 ? m + angles : m;
}

} // namespace

Kernel kernelFromTaps(const std::vector<double> &weights, long long first, int angles, int maxRuns)
{
    // Taps of a smear longer than a turn land on the same samples: fold them onto one turn.
    std::vector<double> taps = weights;
    long long start = modulo(first, angles);
    if (taps.size() > std::size_t(angles)) {
        std::vector<double> folded(angles, 0.0);
        for (std::size_t i = 0; i < taps.size(); ++i)
            folded[modulo(start + static_cast<long long>(i), angles)] += taps[i];
        taps = std::move(folded);
        start = 0;
    }

    Kernel runs;
    const double largest = taps.empty() ? 0 : *std::max_element(taps.begin(), taps.end());
    for (std::size_t i = 0; i < taps.size(); ++i) {
        if (taps[i] == 0)
            continue;
        const int offset = static_cast<int>(modulo(start + static_cast<long long>(i), angles));
        if (!runs.empty()) {
            Run &last = runs.back();
            if ((last.offset + last.length) % angles == offset && last.length < angles &&
                std::abs(last.weight - taps[i]) <= kEqualTaps * largest) {
                ++last.length;
                continue;
            }
        }
        runs.push_back({offset, 1, taps[i]});
    }
    if (int(runs.size()) <= maxRuns)
        return runs;

    // Too many runs: spread the taps' span into maxRuns runs of equal length, each with the
    // mean of the taps it covers, keeping the total.
    const int span = static_cast<int>(taps.size());
    const int length = (span + maxRuns - 1) / maxRuns;
    Kernel coarse;
    for (int from = 0; from < span; from += length) {
        const int to = std::min(span, from + length);
        double sum = 0;
        for (int i = from; i < to; ++i)
            sum += taps[i];
        if (sum != 0)
            coarse.push_back(
                {static_cast<int>(modulo(start + from, angles)), to - from, sum / (to - from)});
    }
    return coarse;
}

void applyKernel(const Kernel &kernel, const float *in, float *out, int angles,
                 std::vector<double> &scratch)
{
    std::fill(out, out + angles, 0.0f);
    const bool needsSums =
        std::any_of(kernel.begin(), kernel.end(), [](const Run &run) { return run.length > 1; });
    double *sums = nullptr;
    if (needsSums) {
        // sums[j] holds the sum of in over the 2 * angles samples before j, starting one
        // turn and a half back, so that every run reads it without wrapping.
        scratch.resize(3 * std::size_t(angles) + 1);
        sums = scratch.data();
        sums[0] = 0;
        for (int j = 0; j < 3 * angles; ++j)
            sums[j + 1] = sums[j] + in[j % angles];
    }
    for (const Run &run : kernel) {
        const float weight = static_cast<float>(run.weight);
        if (run.length == 1) {
            // out[x] += weight * in[x - offset], in two stretches that do not wrap.
            const int o = run.offset;
            for (int x = 0; x < o; ++x)
                out[x] += weight * in[x - o + angles];
            for (int x = o; x < angles; ++x)
                out[x] += weight * in[x - o];
            continue;
        }
        // Sum of in[x - offset - length + 1 .. x - offset], read at a base of 2 turns.
        const double *high = sums + 2 * angles - run.offset + 1;
        const double *low = high - run.length;
        for (int x = 0; x < angles; ++x)
            out[x] += static_cast<float>(run.weight * (high[x] - low[x]));
    }
}

} // namespace simulator
