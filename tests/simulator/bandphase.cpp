/*
 * Correlates the grey along a circle, read between pixels by bilinear interpolation, with a wave
 * of `bands` periods a turn, whose phase then tells where the pattern lies.
 */
#include "bandphase.h"

#include <cmath>
#include <numbers>

namespace bandphase {

namespace {

constexpr int kSamplesPerBand = 16;

// All four neighbouring pixels must lie in the frame. x = 10.25 becomes 9.75: a quarter of pixel
// 9, three quarters of pixel 10.
double greyAt(const QImage &frame, double x, double y)
{
    x -= 0.5; // pixel centres lie half a pixel into their squares
    y -= 0.5;
    const int ix = int(std::floor(x));
    const int iy = int(std::floor(y));
    const double ax = x - ix;
    const double ay = y - iy;
    const auto at = [&](int px, int py) { return qGray(frame.pixel(px, py)) / 255.0; };
    const double top = at(ix, iy) * (1 - ax) + at(ix + 1, iy) * ax;
    const double bottom = at(ix, iy + 1) * (1 - ax) + at(ix + 1, iy + 1) * ax;
    return top * (1 - ay) + bottom * ay;
}

} // namespace

std::complex<double> harmonic(const QImage &frame, double radius, double bands, double from,
                              double to)
{
    const double centre = frame.width() / 2.0;
    const int samples =
        int(std::ceil(bands * (to - from) / (2 * std::numbers::pi) * kSamplesPerBand));
    std::complex<double> sum;
    for (int i = 0; i < samples; ++i) {
        const double angle = from + (to - from) * (i + 0.5) / samples;
        const double grey =
            greyAt(frame, centre + radius * std::cos(angle), centre + radius * std::sin(angle));
        sum += grey * std::polar(1.0, -bands * angle);
    }
    // Doubled because cosine squared averages a half: grey 0.5 + 0.4 cos(bands angle) over whole
    // periods gives 0.4.
    return 2.0 * sum / double(samples);
}

std::complex<double> harmonic(const QImage &frame, double radius, double bands)
{
    return harmonic(frame, radius, bands, 0, 2 * std::numbers::pi);
}

} // namespace bandphase
