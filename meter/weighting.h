#pragma once
// The wow and flutter weighting curve of AES6-2008 / IEC 60386 (Table 1), as a causal filter.

#include "biquad.h"

namespace meter {

// The weighting filter for a deviation signal sampled at rate (at least 2 kHz), 0 dB at 4 Hz.
Cascade<double> weightingFilter(double rate);

} // namespace meter
