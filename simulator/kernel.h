#pragma once

#include <vector>

namespace simulator {

// A circular filter along a polar row, as runs of equal taps: out[x] gets `weight` times
// the sum of in[x - offset - j] for j from 0 to length - 1 (indices modulo the row).
struct Run
{
    int offset = 0; // 0 to the row's length - 1
    int length = 1;
    double weight = 0;
};

using Kernel = std::vector<Run>;

// The kernel of single taps `weights[i]` at offsets `first + i` (any integers, taken modulo
// `angles`), with neighbouring equal taps joined into runs. More than `maxRuns` runs are
// joined into that many runs of their mean weight, so that a long smear costs as much as a
// short one.
Kernel kernelFromTaps(const std::vector<double> &weights, long long first, int angles, int maxRuns);

// Applies the kernel to one row of `angles` samples. `scratch` is working space kept
// between calls.
void applyKernel(const Kernel &kernel, const float *in, float *out, int angles,
                 std::vector<double> &scratch);

} // namespace simulator
