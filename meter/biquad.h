#pragma once
// Second-order sections in double precision, designed from analog prototypes by the bilinear
// transform: the meter's filters work on deviations of a few parts in a million.

#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace meter {

// H(s) = (b[0] s² + b[1] s + b[2]) / (a[0] s² + a[1] s + a[2]), s in rad/s.
struct AnalogSection
{
    std::array<double, 3> b;
    std::array<double, 3> a;
};

struct Coefficients
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;

    // The response at hz for a filter running at rate.
    std::complex<double> response(double hz, double rate) const
    {
        const std::complex<double> z1 = std::polar(1.0, -2 * std::numbers::pi * hz / rate);
        return (b0 + z1 * (b1 + z1 * b2)) / (1.0 + z1 * (a1 + z1 * a2));
    }
};

// Bilinear transform with the frequency scale matched at warpHz (exact there).
inline Coefficients bilinear(const AnalogSection &s, double rate, double warpHz)
{
    const double w = 2 * std::numbers::pi * warpHz;
    const double k = w / std::tan(w / (2 * rate));
    const double k2 = k * k;
    const double a0 = s.a[0] * k2 + s.a[1] * k + s.a[2];
    Coefficients c;
    c.b0 = (s.b[0] * k2 + s.b[1] * k + s.b[2]) / a0;
    c.b1 = (2 * s.b[2] - 2 * s.b[0] * k2) / a0;
    c.b2 = (s.b[0] * k2 - s.b[1] * k + s.b[2]) / a0;
    c.a1 = (2 * s.a[2] - 2 * s.a[0] * k2) / a0;
    c.a2 = (s.a[0] * k2 - s.a[1] * k + s.a[2]) / a0;
    return c;
}

// One section, transposed direct form II, on real or complex samples.
template<typename T> class Biquad
{
public:
    Biquad() = default;
    explicit Biquad(const Coefficients &c) : m_c(c) {}

    T operator()(T x)
    {
        const T y = m_c.b0 * x + m_s1;
        m_s1 = m_c.b1 * x - m_c.a1 * y + m_s2;
        m_s2 = m_c.b2 * x - m_c.a2 * y;
        return y;
    }

    // Sets the state as if x had been the input for ever, so a constant start makes no step.
    void settleAt(T x)
    {
        const double dc = (m_c.b0 + m_c.b1 + m_c.b2) / (1 + m_c.a1 + m_c.a2);
        const T y = dc * x;
        m_s2 = m_c.b2 * x - m_c.a2 * y;
        m_s1 = y - m_c.b0 * x;
    }

    const Coefficients &coefficients() const { return m_c; }

private:
    Coefficients m_c;
    // On their own 16 bytes: a vector load of the last coefficient must not take in part of
    // a state just stored, which stalls every tick.
    alignas(16) T m_s1{};
    alignas(16) T m_s2{};
};

// A cascade of up to four sections with an overall gain, kept in place (no heap) so that the
// per-tick loop runs from registers and cache.
template<typename T> class Cascade
{
public:
    static constexpr std::size_t kMaxSections = 4;

    Cascade() = default;
    Cascade(const std::vector<Coefficients> &sections, double gain)
        : m_count(sections.size()), m_gain(gain)
    {
        if (sections.size() > kMaxSections)
            throw std::length_error("a cascade of more than four sections");
        for (std::size_t i = 0; i < m_count; ++i)
            m_sections[i] = Biquad<T>(sections[i]);
    }

    T operator()(T x)
    {
        for (std::size_t i = 0; i < m_count; ++i)
            x = m_sections[i](x);
        return m_gain * x;
    }

    void settleAt(T x)
    {
        for (std::size_t i = 0; i < m_count; ++i) {
            m_sections[i].settleAt(x);
            const Coefficients &c = m_sections[i].coefficients();
            x = x * ((c.b0 + c.b1 + c.b2) / (1 + c.a1 + c.a2));
        }
    }

    std::complex<double> response(double hz, double rate) const
    {
        std::complex<double> h = m_gain;
        for (std::size_t i = 0; i < m_count; ++i)
            h *= m_sections[i].coefficients().response(hz, rate);
        return h;
    }

private:
    std::array<Biquad<T>, kMaxSections> m_sections{};
    std::size_t m_count = 0;
    double m_gain = 1;
};

// A low-pass and a high-pass that share their poles (Butterworth, 2nd order, one corner), run
// as one recursion with two outputs (direct form II): the wow and flutter split.
class SplitFilter
{
public:
    SplitFilter() = default;
    SplitFilter(const Coefficients &low, const Coefficients &high) : m_low(low), m_high(high)
    {
        if (low.a1 != high.a1 || low.a2 != high.a2)
            throw std::invalid_argument("a split needs one set of poles");
    }

    struct Parts
    {
        double low, high;
    };

    Parts operator()(double x)
    {
        const double w = x - m_low.a1 * m_w1 - m_low.a2 * m_w2;
        const Parts parts{m_low.b0 * w + m_low.b1 * m_w1 + m_low.b2 * m_w2,
                          m_high.b0 * w + m_high.b1 * m_w1 + m_high.b2 * m_w2};
        m_w2 = m_w1;
        m_w1 = w;
        return parts;
    }

private:
    Coefficients m_low, m_high;
    double m_w1 = 0, m_w2 = 0;
};

// Butterworth low- or high-pass of even order at cornerHz, for a filter running at rate.
std::vector<Coefficients> butterworth(int order, double cornerHz, double rate, bool highPass);

} // namespace meter
