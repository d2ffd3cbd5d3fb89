#pragma once

#include <QImage>
#include <complex>

// Reads a ring's band pattern back from a frame's pixels.
namespace bandphase {

// The band harmonic of `frame` along the circle of `radius` pixels around its centre, over
// the arc from `from` to `to` (radians, clockwise on the screen from the right): the mean
// of grey (0 to 1) times e^(-i bands angle), doubled, so that a pattern turned clockwise by
// d changes its phase by -bands d.
std::complex<double> harmonic(const QImage &frame, double radius, double bands, double from,
                              double to);

// The harmonic over the whole circle.
std::complex<double> harmonic(const QImage &frame, double radius, double bands);

} // namespace bandphase
