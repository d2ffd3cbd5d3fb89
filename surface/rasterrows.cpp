#include "rasterrows.h"

#include "rowmath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

namespace surface::raster {

namespace {

using Real = long double;

// The columns i with a * i + b >= 0.
Span atLeastZero(Int a, Int b)
{
    if (a > 0)
        return {ceilDiv(-b, a), kMost};
    if (a < 0)
        return {kLeast, floorDiv(b, -a)};
    return b >= 0 ? kEverything : kNothing;
}

Span meet(Span p, Span q)
{
    return {std::max(p.from, q.from), std::min(p.to, q.to)};
}

enum class Sweep { Narrow, Wide, Half, Full };

// The row v at which a direction from the centre leaves an ellipse on that centre.
double exitRow(const EllipseRows &e, Direction d)
{
    const double a = double(e.a());
    const double b = double(e.b());
    const double q = double(d.x) * double(d.x) * b * b + double(d.y) * double(d.y) * a * a;
    return q == 0 ? 0 : a * b / std::sqrt(q) * d.y;
}

struct Ray
{
    Direction d;
    Int halfWidth; // |ccw(d, P)| up to this: within half a pixel of the ray's line
    Int reach;     // dot(d, P) up to this: the foot of P lies inside the ellipse
    double ex, ey; // where the ray meets the ellipse, doubled
    Int capFrom;   // the rows v and columns u near that point
    Int capTo;
    Int capLeft;
    Int capRight;
    Int stripFrom; // rows v that pixels within half a pixel of the edge can lie on
    Int stripTo;
    Int clearFrom; // rows v where all of them lie between the centre and the end
    Int clearTo;
};

Direction reduced(Direction d)
{
    if (d.x == 0 && d.y == 0)
        return {1, 0};
    const Int g = std::gcd(d.x, d.y);
    return {d.x / g, d.y / g};
}

// Nearest point to (px, py) on the ellipse x^2 / a^2 + y^2 / b^2 = 1 (a, b >= 0), by
// bisection on the one root that the condition for a foot of a normal has in the right
// quadrant.
std::pair<Real, Real> nearestOnEllipse(Real a, Real b, Real px, Real py)
{
    const bool swapped = a < b;
    if (swapped) {
        std::swap(a, b);
        std::swap(px, py);
    }
    const Real y0 = std::fabs(px);
    const Real y1 = std::fabs(py);
    Real x0 = 0;
    Real x1 = 0;
    if (b == 0) {
        x0 = std::min(y0, a);
    } else if (y1 > 0 && y0 > 0) {
        const Real z0 = y0 / a;
        const Real z1 = y1 / b;
        const Real g = z0 * z0 + z1 * z1 - 1;
        if (g == 0) {
            x0 = y0;
            x1 = y1;
        } else {
            const Real r0 = (a / b) * (a / b);
            const Real n0 = r0 * z0;
            Real s0 = z1 - 1;
            Real s1 = g < 0 ? 0 : std::hypot(n0, z1) - 1;
            Real s = 0;
            for (int i = 0; i < 200; ++i) {
                s = (s0 + s1) / 2;
                if (s == s0 || s == s1)
                    break;
                const Real q0 = n0 / (s + r0);
                const Real q1 = z1 / (s + 1);
                const Real h = q0 * q0 + q1 * q1 - 1;
                if (h > 0)
                    s0 = s;
                else if (h < 0)
                    s1 = s;
                else
                    break;
            }
            x0 = r0 * y0 / (s + r0);
            x1 = y1 / (s + 1);
        }
    } else if (y1 > 0) {
        x1 = b;
    } else {
        const Real numer = a * y0;
        const Real denom = a * a - b * b;
        if (numer < denom) {
            const Real xa = numer / denom;
            x0 = a * xa;
            x1 = b * std::sqrt(std::max(Real(0), 1 - xa * xa));
        } else {
            x0 = a;
        }
    }
    x0 = std::copysign(x0, px);
    x1 = std::copysign(x1, py);
    return swapped ? std::pair{x1, x0} : std::pair{x0, x1};
}

class Pie
{
public:
    Pie(const EllipseRows &ellipse, Direction first, Direction second)
        : m_e(ellipse), m_first(ray(reduced(first))), m_second(ray(reduced(second)))
    {
        const Direction p = m_first.d;
        const Direction q = m_second.d;
        const Wide turn = ccw(p.x, p.y, q.x, q.y);
        if (turn > 0)
            m_sweep = Sweep::Narrow;
        else if (turn < 0)
            m_sweep = Sweep::Wide;
        else
            m_sweep = Wide(p.x) * q.x + Wide(p.y) * q.y > 0 ? Sweep::Full : Sweep::Half;
        // Rows v the arc and its outline can touch.
        m_arcFrom = std::min(m_first.capFrom, m_second.capFrom);
        m_arcTo = std::max(m_first.capTo, m_second.capTo);
        if (contains(0, -1))
            m_arcFrom = -m_e.b() - 3;
        if (contains(0, 1))
            m_arcTo = m_e.b() + 3;
    }

    bool contains(Int x, Int y) const
    {
        const bool afterFirst = ccw(m_first.d.x, m_first.d.y, x, y) >= 0;
        const bool beforeSecond = ccw(x, y, m_second.d.x, m_second.d.y) >= 0;
        switch (m_sweep) {
        case Sweep::Narrow:
            return afterFirst && beforeSecond;
        case Sweep::Wide:
            return afterFirst || beforeSecond;
        case Sweep::Half:
            return afterFirst;
        case Sweep::Full:
            break;
        }
        return true;
    }

    // Rows that the pie and its outline can touch outside `cover`, a later ellipse on the
    // same centre that paints over the pie's inside.
    std::pair<Int, Int> rows(const EllipseRows *cover) const
    {
        double low = 0;
        double high = 0;
        const bool concentric =
            cover && !cover->isEmpty() && cover->s() == m_e.s() && cover->t() == m_e.t();
        if (concentric) {
            // Where the edges leave the cover, instead of the centre.
            low = high = exitRow(*cover, m_first.d);
            low = std::min(low, exitRow(*cover, m_second.d));
            high = std::max(high, exitRow(*cover, m_second.d));
        }
        for (const Ray *r : {&m_first, &m_second}) {
            low = std::min(low, r->ey);
            high = std::max(high, r->ey);
        }
        if (contains(0, -1))
            low = double(-m_e.b());
        if (contains(0, 1))
            high = double(m_e.b());
        // Half a pixel of outline, doubled, and a margin for the rounding of the end points.
        const Int vLow = static_cast<Int>(std::floor(low)) - 3;
        const Int vHigh = static_cast<Int>(std::ceil(high)) + 3;
        return {std::max(m_e.firstRow(), ceilDiv(vLow + m_e.t() - 1, 2)),
                std::min(m_e.lastRow(), floorDiv(vHigh + m_e.t() - 1, 2))};
    }

    void draw(Int from, Int to, const EllipseRows *cover, RowSink &rowSink) const
    {
        if (from > to)
            return;
        // Everything inside the cover's fill is painted over later: leave it out.
        Span covered = kNothing;
        const auto put = [&](Int y, Span span, bool fill) __attribute__((always_inline))
        {
            const auto emit = [&](Span piece) {
                if (piece.empty())
                    return;
                if (fill)
                    rowSink.fill(y, piece);
                else
                    rowSink.outline(y, piece);
            };
            if (covered.empty()) {
                emit(span);
                return;
            }
            emit({span.from, std::min(span.to, covered.from - 1)});
            emit({std::max(span.from, covered.to + 1), span.to});
        };
        struct Sink
        {
            const decltype(put) &write;
            void fill(Int y, Span span) const { write(y, span, true); }
            void outline(Int y, Span span) const { write(y, span, false); }
        } sink{put};
        const Int k = 1 - m_e.s(); // u = 2i + k
        const Int v0 = 2 * from + 1 - m_e.t();
        // ccw(d, P) = 2 d.y i + d.y k - d.x v for both edges, carried from row to row.
        Line across[2] = {
            Line(2 * m_first.d.y, m_first.d.y * k - m_first.d.x * v0, -2 * m_first.d.x),
            Line(2 * m_second.d.y, m_second.d.y * k - m_second.d.x * v0, -2 * m_second.d.x)};
        const Line::Offset zero[2] = {across[0].offset(0), across[1].offset(0)};
        const Line::Offset width[2] = {across[0].offset(m_first.halfWidth),
                                       across[1].offset(m_second.halfWidth)};
        const Ray *const rays[2] = {&m_first, &m_second};

        for (Int y = from, v = v0; y <= to; ++y, v += 2) {
            if (cover) {
                const Int reach = cover->fillReach(y);
                covered = reach < 0 ? kNothing : cover->columns(-reach, reach);
            }
            // ccw(first, P) >= 0 and ccw(P, second) = -ccw(second, P) >= 0
            const Span afterFirst = across[0].atLeast(zero[0]);
            const Span beforeSecond = across[1].atMost(zero[1]);
            Span wedge[2] = {kNothing, kNothing};
            switch (m_sweep) {
            case Sweep::Narrow:
                wedge[0] = meet(afterFirst, beforeSecond);
                break;
            case Sweep::Wide:
                wedge[0] = afterFirst;
                wedge[1] = beforeSecond;
                break;
            case Sweep::Half:
                wedge[0] = afterFirst;
                break;
            case Sweep::Full:
                wedge[0] = kEverything;
                break;
            }

            const Int reach = m_e.fillReach(y);
            if (reach >= 0) {
                const Span inside = m_e.columns(-reach, reach);
                for (const Span &w : wedge)
                    if (const Span s = meet(inside, w); !s.empty())
                        sink.fill(y, s);
            }

            // The outline: both straight edges, the point at the centre, the arc.
            for (int n = 0; n < 2; ++n) {
                const Ray &r = *rays[n];
                // The pixels within half a pixel of the edge's line: |ccw(d, P)| <= |d|.
                Span s = meet(across[n].atLeast(width[n]), across[n].atMost(width[n]));
                across[n].step();
                if (v < r.stripFrom || v > r.stripTo)
                    continue; // the edge does not reach this row
                if (v < r.clearFrom || v > r.clearTo) {
                    // Near either end: also 0 <= dot(d, P) <= reach.
                    const Int along = r.d.x * k + r.d.y * v;
                    s = meet(s, atLeastZero(2 * r.d.x, along));
                    s = meet(s, atLeastZero(-2 * r.d.x, r.reach - along));
                }
                if (!s.empty())
                    sink.outline(y, s);
            }
            if (v >= -1 && v <= 1) {
                const Int r = isqrt(1 - Wide(v) * v);
                sink.outline(y, m_e.columns(-r, r));
            }

            if (v < m_arcFrom || v > m_arcTo)
                continue;
            const auto [nearFrom, nearTo] = m_e.nearReach(y);
            if (nearFrom > nearTo)
                continue;
            const Span sides[2] = {m_e.columns(-nearTo, -nearFrom), m_e.columns(nearFrom, nearTo)};
            if (m_e.isCircle()) {
                for (const Span &side : sides)
                    for (const Span &w : wedge)
                        if (const Span s = meet(side, w); !s.empty())
                            sink.outline(y, s);
                for (const Ray *r : rays)
                    endCap(*r, y, v, sink);
            } else {
                for (const Span &side : sides)
                    for (Int i = side.from; i <= side.to; ++i)
                        if (nearArc(2 * i + k, v))
                            sink.outline(y, {i, i});
            }
        }
    }

private:
    Ray ray(Direction d) const
    {
        const Int a = m_e.a();
        const Int b = m_e.b();
        const Wide lengthSquared = Wide(d.x) * d.x + Wide(d.y) * d.y;
        Ray r{d, isqrt(lengthSquared), 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0};
        // The foot of P on the ray lies inside the ellipse when
        // dot^2 (d.x^2 B^2 + d.y^2 A^2) <= A^2 B^2 |d|^4.
        const Wide q = Wide(d.x) * d.x * b * b + Wide(d.y) * d.y * a * a;
        const double t = q == 0 ? 0 : double(a) * double(b) / std::sqrt(static_cast<double>(q));
        // Plain doubles from here: these only bound the rows and columns to look at.
        r.ex = t * double(d.x);
        r.ey = t * double(d.y);
        r.capFrom = static_cast<Int>(std::floor(r.ey)) - 3;
        r.capTo = static_cast<Int>(std::ceil(r.ey)) + 3;
        r.capLeft = static_cast<Int>(std::floor(r.ex)) - 3;
        r.capRight = static_cast<Int>(std::ceil(r.ex)) + 3;
        // A pixel within half a pixel of the edge's line lies less than one doubled unit
        // off it across, so on row v its distance along d is (v -+ 1) / d.y / |d|: it is
        // past the centre for v >= 1 and short of the end for v <= ey - 1 (d.y > 0).
        if (d.y > 0) {
            r.stripFrom = -2;
            r.stripTo = r.capTo;
            r.clearFrom = 2;
            r.clearTo = r.capFrom + 1;
        } else if (d.y < 0) {
            r.stripFrom = r.capFrom;
            r.stripTo = 2;
            r.clearFrom = r.capTo - 1;
            r.clearTo = -2;
        } else {
            r.stripFrom = -2;
            r.stripTo = 2;
        }
        if (q == 0)
            return r;
        // dot <= |d|^2 t, decided exactly where the products fit in 128 bits.
        const double estimate = t * static_cast<double>(lengthSquared);
        r.reach = static_cast<Int>(estimate); // not negative
        const Wide limit = Wide(a) * a * b * b;
        const double magnitude = static_cast<double>(limit) * static_cast<double>(lengthSquared) *
                                 static_cast<double>(lengthSquared);
        if (magnitude < 0x1p124) {
            const Wide bound = limit * lengthSquared * lengthSquared;
            const auto fits = [&](Int c) { return c < 0 || Wide(c) * c * q <= bound; };
            while (!fits(r.reach))
                --r.reach;
            while (fits(r.reach + 1))
                ++r.reach;
        }
        return r;
    }

    // For a circle: whether P lies within half a pixel of the ray's end on the circle,
    // |P - E|^2 <= 1 with E = A d / |d|, exactly: (p + A^2 - 1) |d| <= 2 A dot(d, P).
    bool nearEnd(const Ray &r, Int u, Int v) const
    {
        const Int a = m_e.a();
        const Wide p = Wide(u) * u + Wide(v) * v;
        if (a == 0)
            return p <= 1;
        const Wide dot = Wide(r.d.x) * u + Wide(r.d.y) * v;
        if (dot < 0)
            return false;
        const Wide lhs = p + Wide(a) * a - 1;
        const Wide lengthSquared = Wide(r.d.x) * r.d.x + Wide(r.d.y) * r.d.y;
        return lhs * lhs * lengthSquared <= 4 * Wide(a) * a * dot * dot;
    }

    template<typename Sink> void endCap(const Ray &r, Int y, Int v, const Sink &sink) const
    {
        if (v < r.capFrom || v > r.capTo)
            return;
        const Int k = 1 - m_e.s();
        const Span columns = m_e.columns(r.capLeft, r.capRight);
        for (Int i = columns.from; i <= columns.to; ++i)
            if (nearEnd(r, 2 * i + k, v))
                sink.outline(y, {i, i});
    }

    // For any ellipse, in long double: whether P lies within half a pixel of the arc.
    bool nearArc(Int u, Int v) const
    {
        const Real pu = u;
        const Real pv = v;
        const auto [qx, qy] = nearestOnEllipse(m_e.a(), m_e.b(), pu, pv);
        const auto sweepHas = [this](Real x, Real y) {
            const Real first = m_first.d.y * x - m_first.d.x * y;
            const Real second = y * m_second.d.x - x * m_second.d.y;
            switch (m_sweep) {
            case Sweep::Narrow:
                return first >= 0 && second >= 0;
            case Sweep::Wide:
                return first >= 0 || second >= 0;
            case Sweep::Half:
                return first >= 0;
            case Sweep::Full:
                break;
            }
            return true;
        };
        const auto within = [&](Real x, Real y) {
            return (pu - x) * (pu - x) + (pv - y) * (pv - y) <= 1;
        };
        return (sweepHas(qx, qy) && within(qx, qy)) || within(m_first.ex, m_first.ey) ||
               within(m_second.ex, m_second.ey);
    }

    const EllipseRows &m_e;
    Ray m_first;
    Ray m_second;
    Sweep m_sweep = Sweep::Full;
    Int m_arcFrom = 0;
    Int m_arcTo = -1;
};

} // namespace

void RowSink::putBits(unsigned char *row, Int from, Int to, bool set)
{
    const Int first = from >> 3;
    const Int last = to >> 3;
    const auto leftMask = static_cast<unsigned char>(0xFFu >> (from & 7));
    const auto rightMask = static_cast<unsigned char>(0xFFu << (7 - (to & 7)));
    const auto apply = [set](unsigned char &byte, unsigned mask) {
        byte = static_cast<unsigned char>(set ? byte | mask : byte & ~mask);
    };
    if (first == last) {
        apply(row[first], leftMask & rightMask);
        return;
    }
    apply(row[first], leftMask);
    if (last > first + 1)
        std::memset(row + first + 1, set ? 0xFF : 0x00, std::size_t(last - first - 1));
    apply(row[last], rightMask);
}

EllipseRows::EllipseRows(const Box &box)
    : m_box(box), m_a(box.x2 - box.x1 - 1), m_b(box.y2 - box.y1 - 1), m_s(box.x1 + box.x2),
      m_t(box.y1 + box.y2)
{
    if (isEmpty() || m_a >= 2 * kMaxSide || m_b >= 2 * kMaxSide) {
        m_a = m_b = -1;
        return;
    }
    const Wide a2 = Wide(m_a) * m_a;
    const Wide b2 = Wide(m_b) * m_b;
    // Pixels near the outline lie between the ellipse grown and shrunk by half a pixel
    // measured along its shorter axis (m = the shorter doubled semi-axis): with
    // F = u^2 B^2 + v^2 A^2, from m^2 F < (m - 1)^2 A^2 B^2 out to m^2 F <= (m + 1)^2 A^2 B^2.
    // A pixel nearer the centre is more than half a pixel inside, one farther more than half
    // a pixel outside; for a circle the two bounds are the outline exactly.
    const Int m = std::min(m_a, m_b);
    const Wide m2 = Wide(m) * m;
    const Int vReach = m == 0 ? m_b + 1 : isqrt(Wide(m + 1) * (m + 1) * b2 / m2);
    m_firstRow = ceilDiv(-vReach + m_t - 1, 2);
    m_lastRow = floorDiv(vReach + m_t - 1, 2);
    const auto rows = static_cast<std::size_t>(m_lastRow - m_firstRow + 1);
    m_fill.resize(rows);
    m_near.resize(rows);
    for (std::size_t row = 0; row < rows; ++row) {
        const Int v = 2 * (m_firstRow + Int(row)) + 1 - m_t;
        const Wide v2 = Wide(v) * v;
        if (isCircle() && m > 0) {
            // The same bounds with the common factors taken out: u^2 + v^2 <= A^2 inside,
            // (A - 1)^2 <= u^2 + v^2 <= (A + 1)^2 near the outline.
            const Int w2 = v * v;
            m_fill[row] = isqrt(Wide(m_a * m_a - w2));
            const Int innerLimit = (m_a - 1) * (m_a - 1) - 1 - w2;
            m_near[row] = {innerLimit < 0 ? 0 : isqrt(Wide(innerLimit)) + 1,
                           isqrt(Wide((m_a + 1) * (m_a + 1) - w2))};
            continue;
        }
        if (v2 > b2)
            m_fill[row] = -1;
        else
            m_fill[row] = m_b == 0 ? m_a : isqrt(a2 * (b2 - v2) / b2);
        if (m == 0) {
            m_near[row] = {0, m_a + 1};
            continue;
        }
        const Wide outer = Wide(m + 1) * (m + 1) * a2 * b2 - m2 * a2 * v2;
        const Wide inner = Wide(m - 1) * (m - 1) * a2 * b2 - m2 * a2 * v2;
        const Int outerReach = outer < 0 ? -1 : isqrt(outer / (m2 * b2));
        const Int innerReach = inner < 1 ? -1 : isqrt((inner - 1) / (m2 * b2));
        m_near[row] = {innerReach + 1, outerReach};
    }
}

void ellipseRows(const EllipseRows &ellipse, Int firstRow, Int lastRow, RowSink &sink)
{
    if (ellipse.isEmpty())
        return;
    const Int from = std::max(firstRow, ellipse.firstRow());
    const Int to = std::min(lastRow, ellipse.lastRow());
    const Int k = 1 - ellipse.s();
    for (Int y = from; y <= to; ++y) {
        if (const Int reach = ellipse.fillReach(y); reach >= 0)
            sink.fill(y, ellipse.columns(-reach, reach));
        const auto [nearFrom, nearTo] = ellipse.nearReach(y);
        if (nearFrom > nearTo)
            continue;
        const Int v = 2 * y + 1 - ellipse.t();
        for (const Span side :
             {ellipse.columns(-nearTo, -nearFrom), ellipse.columns(nearFrom, nearTo)}) {
            if (ellipse.isCircle()) {
                sink.outline(y, side);
                continue;
            }
            for (Int i = side.from; i <= side.to; ++i) {
                const Int u = 2 * i + k;
                const auto [qx, qy] = nearestOnEllipse(ellipse.a(), ellipse.b(), u, v);
                if ((u - qx) * (u - qx) + (v - qy) * (v - qy) <= 1)
                    sink.outline(y, {i, i});
            }
        }
    }
}

void pieRows(const EllipseRows &ellipse, Direction first, Direction second, Int firstRow,
             Int lastRow, RowSink &sink, const EllipseRows *cover)
{
    if (ellipse.isEmpty())
        return;
    const Pie pie(ellipse, first, second);
    const auto [from, to] = pie.rows(cover);
    pie.draw(std::max(from, firstRow), std::min(to, lastRow), cover, sink);
}

} // namespace surface::raster
