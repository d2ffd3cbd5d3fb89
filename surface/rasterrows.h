#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// The exact pixel rules of the raster surface, one row at a time.
//
// Coordinates are doubled and taken from the centre of the shape's box, so that every
// quantity is an integer: pixel (i, j) has its centre at (i + 0.5, j + 0.5); with
// S = x1 + x2 and T = y1 + y2 its doubled offset from the box's centre is
// (u, v) = (2i + 1 - S, 2j + 1 - T). A box covers the pixels x1 to x2 - 1 and y1 to y2 - 1;
// its ellipse is the one inscribed in the centres of those pixels, with the doubled
// semi-axes A = x2 - x1 - 1 and B = y2 - y1 - 1, and a pixel is inside it when
// u^2 B^2 + v^2 A^2 <= A^2 B^2. A pie is the part of that ellipse between the rays from the
// box's centre toward its two direction points, counter-clockwise on the screen from the
// first to the second, both rays included. The one-pixel pen covers every pixel whose centre
// lies within half a pixel of the shape's outline.
namespace surface::raster {

using Int = std::int64_t;
inline constexpr Int kMaxSide = Int(1) << 20;

// Pixel columns `from` to `to`, both included; empty when from > to.
struct Span
{
    Int from;
    Int to;
    bool empty() const { return from > to; }
};

// A box with its right and bottom edges excluded, in the pixels of the image, x1 <= x2 and
// y1 <= y2. Sides up to kMaxSide pixels keep every product within 128 bits.
struct Box
{
    Int x1, y1, x2, y2;
    bool operator==(const Box &) const = default;
};

// Writes a shape's spans into an image's rows, clipped to the image: the fill in one value,
// the outline in another. A 1-bit image takes the values 0 and 1 (most significant bit
// first), a 32-bit one the pixel values themselves.
class RowSink
{
public:
    RowSink(unsigned char *bits, std::ptrdiff_t stride, Int width, Int height, bool oneBit,
            std::uint32_t fillValue, std::uint32_t outlineValue)
        : m_bits(bits), m_stride(stride), m_width(width), m_height(height), m_oneBit(oneBit),
          m_fill(fillValue), m_outline(outlineValue)
    {
    }

    void fill(Int y, Span span) { put(y, span, m_fill); }
    void outline(Int y, Span span) { put(y, span, m_outline); }

private:
    void put(Int y, Span span, std::uint32_t value)
    {
        if (y < 0 || y >= m_height)
            return;
        const Int from = span.from > 0 ? span.from : 0;
        const Int to = span.to < m_width - 1 ? span.to : m_width - 1;
        if (from > to)
            return;
        unsigned char *row = m_bits + y * m_stride;
        if (!m_oneBit) {
            auto *pixels = reinterpret_cast<std::uint32_t *>(row);
            for (Int x = from; x <= to; ++x)
                pixels[x] = value;
            return;
        }
        putBits(row, from, to, value != 0);
    }
    static void putBits(unsigned char *row, Int from, Int to, bool set);

    unsigned char *m_bits;
    std::ptrdiff_t m_stride;
    Int m_width;
    Int m_height;
    bool m_oneBit;
    std::uint32_t m_fill;
    std::uint32_t m_outline;
};

// The rows of one box's ellipse, worked out once and shared by every shape on that box.
class EllipseRows
{
public:
    explicit EllipseRows(const Box &box);

    const Box &box() const { return m_box; }
    bool isEmpty() const { return m_a < 0 || m_b < 0; }
    bool isCircle() const { return m_a == m_b; }
    Int a() const { return m_a; } // doubled semi-axes
    Int b() const { return m_b; }
    Int s() const { return m_s; } // x1 + x2
    Int t() const { return m_t; } // y1 + y2
    // First and last image row that the ellipse or its outline touches.
    Int firstRow() const { return m_firstRow; }
    Int lastRow() const { return m_lastRow; }

    // Largest |u| inside the ellipse on row y; -1 when none is.
    Int fillReach(Int y) const
    {
        return y < m_firstRow || y > m_lastRow ? -1 : m_fill[std::size_t(y - m_firstRow)];
    }
    // Pixels that may lie within half a pixel of the outline on row y: |u| from
    // nearReach(y).first to nearReach(y).second. For a circle these are exactly the
    // outline's pixels; for other ellipses each is tested on its own.
    std::pair<Int, Int> nearReach(Int y) const
    {
        if (y < m_firstRow || y > m_lastRow)
            return {0, -1};
        return m_near[std::size_t(y - m_firstRow)];
    }

    // Row y as a span of columns from the offsets -reach to reach (parity taken care of).
    // u = 2i + 1 - S, so i runs from ceil((from + S - 1) / 2) to floor((to + S - 1) / 2);
    // an arithmetic shift floors.
    Span columns(Int reachFrom, Int reachTo) const
    {
        return {-((-(reachFrom + m_s - 1)) >> 1), (reachTo + m_s - 1) >> 1};
    }

private:
    Box m_box;
    Int m_a, m_b, m_s, m_t;
    Int m_firstRow = 0, m_lastRow = -1;
    std::vector<Int> m_fill;                 // by row from m_firstRow
    std::vector<std::pair<Int, Int>> m_near; // by row from m_firstRow
};

// The whole ellipse: its inside as fill, its outline as outline.
void ellipseRows(const EllipseRows &ellipse, Int firstRow, Int lastRow, RowSink &sink);

// A direction from the box's centre, doubled like (u, v): (2 x3 - S, 2 y3 - T) for the
// point (x3, y3) of the pixel grid. Only its direction matters; (0, 0) points along +x.
struct Direction
{
    Int x, y;
};

// A pie of the ellipse from direction `first` counter-clockwise (on the screen) to `second`.
// Equal directions give the whole ellipse. When `cover` is given, the pixels inside that
// ellipse are left out (it is drawn next and paints over them), and on the same centre so
// are the rows that only they would touch.
void pieRows(const EllipseRows &ellipse, Direction first, Direction second, Int firstRow,
             Int lastRow, RowSink &sink, const EllipseRows *cover = nullptr);

} // namespace surface::raster
