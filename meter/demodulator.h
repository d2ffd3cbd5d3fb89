#pragma once
// From a tone to its instantaneous phase, sampled every `decimation` input samples (a tick).
// Each tick reports the phase gained over it beyond a reference oscillator at mixHz, in
// radians; the tone's frequency over the tick is mixHz + step × tickRate / 2π. A quadrature
// demodulator uses every sample and rejects the noise outside the deviation band, where
// interpolated zero crossings see all of it (the README gives the figures of that choice).

#include "biquad.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <span>
#include <vector>

namespace meter {

struct Tick
{
    double phaseStep = 0;         // radians over the tick, beyond the reference oscillator
    double power = 0;             // the tone's power over the tick (full scale sine = 0.5)
    double inputPower = 0;        // mean square of the input samples of the tick
    std::complex<double> z{0, 0}; // the tone's phasor, for bridging a disturbance
};

// Mixes down with a complex oscillator, averages each tick's samples under a triangular
// window two ticks long (a second-order CIC filter, computed directly), low-passes the
// decimated I and Q (Butterworth, 4th order) and takes the phase difference of successive
// outputs. The triangle's nulls at the tick rate's multiples keep what folds into the band
// 40 dB or more down; the low-pass removes the image at twice the tone.
class QuadratureDemodulator
{
public:
    QuadratureDemodulator(double rate, double mixHz, int decimation, double bandHz)
        : m_lowPass(butterworth(4, bandHz, rate / decimation, false), 1), m_decimation(decimation),
          m_warmupTicks(int(std::ceil(kWarmupSeconds * rate / decimation))),
          m_firstWarmupTicks(m_warmupTicks)
    {
        // Within a tick, sample p meets the oscillator at the tick's start turned by
        // e^(−jωp); with the triangle's weights, D − p for this tick and p for the next.
        const double w = 2 * std::numbers::pi * mixHz / rate;
        const double norm = 1.0 / (double(decimation) * decimation);
        for (int p = 0; p < decimation; ++p) {
            const double c = std::cos(w * p) * norm, s = -std::sin(w * p) * norm;
            m_now.push_back({(decimation - p) * c, (decimation - p) * s});
            m_next.push_back({p * c, p * s});
        }
        m_turn = std::polar(1.0, -w * decimation);
    }

    // Ticks the filters' start swallows, counted from the first sample.
    int warmupTicks() const { return m_firstWarmupTicks; }

    template<typename OnTick> void push(std::span<const float> samples, OnTick &&onTick)
    {
        for (std::size_t i = 0; i < samples.size();) {
            const std::size_t take =
                std::min(samples.size() - i, std::size_t(m_decimation - m_phase));
            accumulate(samples.data() + i, take);
            i += take;
            if (m_phase == m_decimation) {
                m_phase = 0;
                tick(onTick);
            }
        }
    }

private:
    // Adds n samples from the current place in the tick. Even and odd places go to sums of
    // their own, so that the adds need not wait for each other, and in the same order however
    // the input is cut into blocks.
    void accumulate(const float *x, std::size_t n)
    {
        const Weights *now = m_now.data(), *next = m_next.data();
        Sums even = m_even, odd = m_odd;
        std::size_t k = 0, p = std::size_t(m_phase);
        if ((p & 1) && k < n)
            odd.add(x[k++], now[p], next[p]), ++p;
        for (; k + 1 < n; k += 2, p += 2) {
            even.add(x[k], now[p], next[p]);
            odd.add(x[k + 1], now[p + 1], next[p + 1]);
        }
        if (k < n)
            even.add(x[k++], now[p], next[p]), ++p;
        m_even = even, m_odd = odd;
        m_phase = int(p);
    }

    template<typename OnTick> void tick(OnTick &onTick)
    {
        m_nowRe = m_even.nowRe + m_odd.nowRe, m_nowIm = m_even.nowIm + m_odd.nowIm;
        m_nextRe = m_even.nextRe + m_odd.nextRe, m_nextIm = m_even.nextIm + m_odd.nextIm;
        const double energy = m_even.energy + m_odd.energy;
        m_even = m_odd = Sums{};
        // The sums were taken against an oscillator that starts each tick at 1: turn them
        // to where the oscillator stands (std::complex's product is fine once a tick).
        const std::complex<double> sum = m_carry + multiply(m_oscillator, {m_nowRe, m_nowIm});
        m_carry = multiply(m_oscillator, {m_nextRe, m_nextIm});
        m_nowRe = m_nowIm = m_nextRe = m_nextIm = 0;
        m_oscillator = multiply(m_oscillator, m_turn);
        if (++m_sinceNormal == kNormalEvery) { // keep it on the unit circle
            m_sinceNormal = 0;
            m_oscillator /= std::sqrt(std::norm(m_oscillator));
        }
        const std::complex<double> z = m_lowPass(sum);
        const double step = angleOf(multiply(z, std::conj(m_last)));
        m_last = z;
        if (m_warmupTicks > 0) {
            --m_warmupTicks;
            return;
        }
        // x = A sin mixes down to a phasor of length A / 2: the tone's power is 2 |z|².
        onTick(Tick{step, 2 * std::norm(z), energy / m_decimation, z});
    }

    // arg(w), without a library call when the angle is small, as it is from tick to tick
    // (0.005 rad for a tone 3 Hz off at 4 kHz): the series to t⁹ is within 1e-11 rad there.
    static double angleOf(std::complex<double> w)
    {
        const double x = w.real(), y = w.imag();
        if (x > 0 && std::abs(y) <= 0.125 * x) {
            const double t = y / x, t2 = t * t;
            return t * (1 - t2 * (1.0 / 3 - t2 * (1.0 / 5 - t2 * (1.0 / 7 - t2 / 9))));
        }
        return std::atan2(y, x);
    }

    static std::complex<double> multiply(std::complex<double> a, std::complex<double> b)
    {
        return {a.real() * b.real() - a.imag() * b.imag(),
                a.real() * b.imag() + a.imag() * b.real()};
    }

    struct Weights
    {
        double re, im;
    };
    struct Sums
    {
        double nowRe = 0, nowIm = 0, nextRe = 0, nextIm = 0, energy = 0;
        void add(double x, const Weights &now, const Weights &next)
        {
            nowRe += x * now.re, nowIm += x * now.im;
            nextRe += x * next.re, nextIm += x * next.im;
            energy += x * x;
        }
    };
    Sums m_even, m_odd;
    static constexpr double kWarmupSeconds = 0.02; // the filters' own start
    static constexpr int kNormalEvery = 64;        // ticks; rounding drifts by 1e-14 a turn at most
    int m_sinceNormal = 0;
    std::vector<Weights> m_now, m_next;
    std::complex<double> m_turn;
    std::complex<double> m_oscillator{1, 0};
    std::complex<double> m_carry{0, 0};
    double m_nowRe = 0, m_nowIm = 0, m_nextRe = 0, m_nextIm = 0;
    Cascade<std::complex<double>> m_lowPass;
    std::complex<double> m_last{0, 0};
    int m_decimation;
    int m_phase = 0;
    int m_warmupTicks;
    int m_firstWarmupTicks;
};

} // namespace meter
