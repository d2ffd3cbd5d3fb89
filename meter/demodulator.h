#pragma once
// Two ways from a tone to its instantaneous phase, sampled every `decimation` input samples
// (a tick). Each tick reports the phase gained over it beyond a reference oscillator at mixHz,
// in radians; the tone's frequency over the tick is mixHz + step × tickRate / 2π.
//
// The meter uses the quadrature demodulator: it uses every sample and rejects the noise
// outside the deviation band, where interpolated zero crossings see all of it (the figures
// are in the README). The zero-crossing one stays for that comparison.

#include "biquad.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <span>

namespace meter {

struct Tick
{
    double phaseStep = 0; // radians over the tick, beyond the reference oscillator
    double power = 0;     // the tone's power over the tick (full scale sine = 0.5), or 0
};

// Mixes down with a complex oscillator, low-passes I and Q (Butterworth, 4th order) and
// takes the phase difference of successive decimated outputs.
class QuadratureDemodulator
{
public:
    QuadratureDemodulator(double rate, double mixHz, int decimation, double bandHz)
        : m_rotation(std::polar(1.0, -2 * std::numbers::pi * mixHz / rate)),
          m_lowPass(butterworth(4, bandHz, rate, false), 1), m_decimation(decimation),
          m_warmupTicks(int(std::ceil(kWarmupSeconds * rate / decimation)))
    {
    }

    template<typename OnTick> void push(std::span<const float> samples, OnTick &&onTick)
    {
        for (const float x : samples) {
            const std::complex<double> z = m_lowPass(m_oscillator * double(x));
            m_oscillator *= m_rotation;
            if (++m_phase < m_decimation)
                continue;
            m_phase = 0;
            m_oscillator /= std::abs(m_oscillator); // keep the oscillator on the unit circle
            const double step = std::arg(z * std::conj(m_last));
            m_last = z;
            if (m_warmupTicks > 0) {
                --m_warmupTicks;
                continue;
            }
            // x = A sin mixes down to a phasor of length A / 2: the tone's power is 2 |z|².
            onTick(Tick{step, 2 * std::norm(z)});
        }
    }

private:
    static constexpr double kWarmupSeconds = 0.02; // the low-pass filter's own start
    std::complex<double> m_oscillator{1, 0};
    std::complex<double> m_rotation;
    Cascade<std::complex<double>> m_lowPass;
    std::complex<double> m_last{0, 0};
    int m_decimation;
    int m_phase = 0;
    int m_warmupTicks;
};

// Counts half periods between linearly interpolated zero crossings of the raw input and
// interpolates the phase between them at each tick.
class ZeroCrossingDemodulator
{
public:
    ZeroCrossingDemodulator(double rate, double mixHz, int decimation)
        : m_mixStep(2 * std::numbers::pi * mixHz / rate * decimation), m_decimation(decimation)
    {
    }

    template<typename OnTick> void push(std::span<const float> samples, OnTick &&onTick)
    {
        for (const float x : samples) {
            const double t = double(m_index++);
            if (m_index > 1 && (x >= 0) != (m_previous >= 0)) {
                const double crossing = t - 1 + m_previous / (m_previous - double(x));
                if (m_crossings++ > 0)
                    emitTicks(crossing, onTick);
                else
                    m_nextTick = std::ceil(crossing);
                m_lastCrossing = crossing;
                m_lastPhase = std::numbers::pi * double(m_crossings - 1);
            }
            m_previous = x;
        }
    }

private:
    template<typename OnTick> void emitTicks(double crossing, OnTick &onTick)
    {
        const double phase = m_lastPhase + std::numbers::pi;
        while (m_nextTick <= crossing) {
            const double at = m_lastPhase + (phase - m_lastPhase) * (m_nextTick - m_lastCrossing) /
                                                (crossing - m_lastCrossing);
            if (m_ticks++ > 0)
                onTick(Tick{at - m_tickPhase - m_mixStep, 0});
            m_tickPhase = at;
            m_nextTick += m_decimation;
        }
    }

    double m_mixStep;
    int m_decimation;
    long long m_index = 0;
    long long m_crossings = 0;
    long long m_ticks = 0;
    double m_previous = 0;
    double m_lastCrossing = 0;
    double m_lastPhase = 0;
    double m_tickPhase = 0;
    double m_nextTick = 0;
};

} // namespace meter
