#pragma once

#include <QImage>
#include <cstdint>
#include <vector>

namespace simulator {

// The disc of a square picture in polar form: row i holds the circle of radius i pixels
// around the picture's centre, sampled at `angles()` equal steps clockwise on the screen
// from the right. A turn of the disc is then a shift along every row, and one table maps
// the rows back to the picture's pixels.
class PolarGrid
{
public:
    PolarGrid() = default;
    // The grid of a picture `side` pixels square; every row has at least `minAngles` samples.
    PolarGrid(int side, int minAngles);

    int side() const { return m_side; }
    int rows() const { return m_rows; }
    int angles() const { return m_angles; }
    // Floats between the starts of two rows of a picture's polar rows in render().
    int stride() const { return m_angles + 1; }

    // The grey levels (0 black to 1 white) of a picture (Grayscale8, side() square) along
    // row `row` of the grid: angles() values at `out`.
    void resampleRow(const QImage &grey, int row, float *out) const;

    // Writes the picture into `frame` (RGB32, side() square): the disc from `polar`
    // (rows() rows of stride(), in grey levels 0 to 255, the last sample of each row
    // repeating its first) turned clockwise by `turn` samples; the corners outside the disc
    // stand still, from `still` (RGB32 grey, side() square) at `cornerLevel` of 255. A null
    // frame when there is not the memory for it.
    void render(const float *polar, double turn, const QImage &still, float cornerLevel,
                QImage &frame) const;

private:
    void renderSpan(const float *polar, std::int32_t ahead, std::size_t first, int count,
                    std::uint32_t *out) const;

    struct Span // pixels x0 to x1 - 1 of row y
    {
        int y;
        int x0;
        int x1; // one past the last
    };

    int m_side = 0;
    int m_rows = 0;
    int m_angles = 0;
    double m_centre = 0;
    std::vector<double> m_cos; // of each sample's angle
    std::vector<double> m_sin;
    std::vector<Span> m_rowSpans;  // each row's pixels on the disc; the rest are corners
    std::vector<Span> m_tileSpans; // the disc's pixels, a tile at a time
    // For each pixel of the tile spans, in their order: its angle (fixed-point, in samples),
    // the index of its row's first sample, and its fraction of the way to the next row.
    std::vector<std::int32_t> m_angle;
    std::vector<std::int32_t> m_row;
    std::vector<float> m_radial;
};

} // namespace simulator
