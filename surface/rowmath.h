#pragma once

// Exact integer arithmetic for the raster rows. Every edge of a shape is a sign test of a
// polynomial in whole pixel coordinates (doubled, so that pixel centres are whole too), so a
// pixel is in or out by exact arithmetic and never by rounding: products that can pass 64
// bits are taken in 128, divisions round toward minus infinity, and a linear form's quotient
// is carried from row to row with its remainder instead of divided again.

#include "rasterrows.h"

#include <cmath>
#include <limits>

namespace surface::raster {

__extension__ using Wide = __int128;
inline constexpr Int kLeast = std::numeric_limits<Int>::min() / 4;
inline constexpr Int kMost = std::numeric_limits<Int>::max() / 4;
inline constexpr Span kEverything{kLeast, kMost};
inline constexpr Span kNothing{kMost, kLeast};

inline Int floorDiv(Int n, Int d) // d > 0
{
    const Int q = n / d;
    return q * d > n ? q - 1 : q;
}

inline Int ceilDiv(Int n, Int d) // d > 0
{
    return -floorDiv(-n, d);
}

// The largest r with r * r <= n; -1 when n < 0.
inline Int isqrt(Wide n)
{
    if (n < 0)
        return -1;
    auto r = n < (Wide(1) << 62) ? static_cast<Int>(std::sqrt(static_cast<double>(Int(n))))
                                 : static_cast<Int>(std::sqrt(static_cast<long double>(n)));
    while (r > 0 && Wide(r) * r > n)
        --r;
    while (Wide(r + 1) * (r + 1) <= n)
        ++r;
    return r;
}

// A linear form f(i) = a * i + b over the columns of successive rows, b growing by `step`
// a row. floor(b / |a|) is carried along with its remainder, so that no row divides; the
// columns where f + c >= 0 or c - f >= 0 follow for any constant c split the same way.
class Line
{
public:
    Line(Int a, Int b, Int step) : m_a(a), m_b(b), m_step(step)
    {
        if (a == 0)
            return;
        m_den = a > 0 ? a : -a;
        m_q = floorDiv(b, m_den);
        m_r = b - m_q * m_den;
        m_dq = floorDiv(step, m_den);
        m_dr = step - m_dq * m_den;
    }

    // A constant split by the divisor, for atLeast and atMost.
    struct Offset
    {
        Int c, q, r;
    };
    Offset offset(Int c) const
    {
        const Int q = floorDiv(c, m_den);
        return {c, q, c - q * m_den};
    }

    // The columns where f + c >= 0.
    Span atLeast(const Offset &c) const
    {
        if (m_a == 0)
            return m_b + c.c >= 0 ? kEverything : kNothing;
        const Int bound = m_q + c.q + (m_r + c.r >= m_den ? 1 : 0); // floor((b + c) / |a|)
        return m_a > 0 ? Span{-bound, kMost} : Span{kLeast, bound};
    }
    // The columns where c - f >= 0.
    Span atMost(const Offset &c) const
    {
        if (m_a == 0)
            return c.c - m_b >= 0 ? kEverything : kNothing;
        // -b = q' |a| + r' with 0 <= r' < |a|
        const Int q = m_r > 0 ? -m_q - 1 : -m_q;
        const Int r = m_r > 0 ? m_den - m_r : 0;
        const Int bound = q + c.q + (r + c.r >= m_den ? 1 : 0); // floor((c - b) / |a|)
        return m_a > 0 ? Span{kLeast, bound} : Span{-bound, kMost};
    }

    void step()
    {
        m_b += m_step;
        m_q += m_dq;
        m_r += m_dr;
        // Without a branch: the carry is as likely as not.
        const Int carry = m_r >= m_den ? 1 : 0;
        m_q += carry;
        m_r -= carry * m_den;
    }

private:
    Int m_a, m_b, m_step;
    Int m_den = 1, m_q = 0, m_r = 0, m_dq = 0, m_dr = 0;
};

// Counter-clockwise on the screen (y downward) from p to q: positive for a turn of less than
// half a circle.
inline Wide ccw(Int px, Int py, Int qx, Int qy)
{
    return Wide(py) * qx - Wide(px) * qy;
}

} // namespace surface::raster
