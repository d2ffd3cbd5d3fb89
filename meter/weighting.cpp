#include "weighting.h"

#include <cmath>
#include <numbers>

namespace meter {

namespace {

// An analog prototype fitted by least squares (in dB) to the 17 points of Table 1:
//   H(s) = K s³ (s + ωz) / ((s² + s ω0/Q + ω0²) (s + ω1) (s + ω2) (s + ω3)).
// It rises 18 dB an octave below the peak and falls 6 dB an octave above it, as the curve
// does; its largest departure from the table is 0.34 dB (at 6.3 Hz).
constexpr double kPairHz = 0.44033;
constexpr double kPairQ = 0.661352;
constexpr double kPole1Hz = 1.51264;
constexpr double kPole2Hz = 54.2782;
constexpr double kPole3Hz = 9.09087;
constexpr double kZeroHz = 40.1886;
constexpr double kReferenceHz = 4;

double radians(double hz)
{
    return 2 * std::numbers::pi * hz;
}

} // namespace

Cascade<double> weightingFilter(double rate)
{
    const double w0 = radians(kPairHz);
    const double w1 = radians(kPole1Hz);
    const double w2 = radians(kPole2Hz);
    const double w3 = radians(kPole3Hz);
    const double wz = radians(kZeroHz);
    const AnalogSection sections[] = {
        {{1, 0, 0}, {1, w0 / kPairQ, w0 * w0}}, // s² / (s² + s ω0/Q + ω0²)
        {{0, 1, 0}, {0, 1, w1}},                // s / (s + ω1)
        {{0, 1, wz}, {1, w2 + w3, w2 * w3}},    // (s + ωz) / ((s + ω2) (s + ω3))
    };
    std::vector<Coefficients> digital;
    for (const AnalogSection &s : sections)
        digital.push_back(bilinear(s, rate, kReferenceHz));
    const Cascade<double> unscaled(digital, 1);
    return Cascade<double>(digital, 1 / std::abs(unscaled.response(kReferenceHz, rate)));
}

} // namespace meter
