#pragma once

#include "discfile.h"
#include "discgeometry.h"
#include "paintersurface.h"

#include <QImage>
#include <QPainter>

namespace output {

// A vector file is drawn on a grid far finer than its resolution, so that every shape lies
// where its millimetres put it whatever the resolution: the disc at its true diameter, the
// rings an exact eighth of an inch apart, guides and ruler ticks to the micrometre. What the
// resolution still decides, as in the bitmap of the same options, is the size of the text and
// the width of an outline.
inline constexpr int kVectorDpi = 9600; // a multiple of 8 and of 75: whole units and font steps

struct VectorGrid
{
    int dpi = kVectorDpi;
    int fileDpi = kFileDpi; // the file's own resolution
    int size = 0;           // the disc's side on the grid
    double lineWidth = 1;   // one pixel of the file's resolution, in pixels of the grid
    double pointScale = 1;  // from the points the grid's layout asks for to the device's
    // The most a chord of a curve strays from its arc, in pixels of the grid: the twentieth of
    // a pixel at 600 dpi that a bitmap of that resolution is drawn to, 2 micrometres.
    double chordError = kVectorDpi / 12000.0;
    // The grid's points for `filePoints` of a layout at the file's resolution.
    int points(int filePoints) const;
};

// The grid a vector file of these options is drawn on: its side is the diameter asked for
// or, without one, the side in pixels at the file's resolution.
VectorGrid vectorGrid(const DiscFileOptions &options);

// Runs `work` on a surface that measures text as a vector file on `grid` draws it.
template<typename Work> auto withGridSurface(const VectorGrid &grid, Work work)
{
    QImage probe(1, 1, QImage::Format_RGB32);
    probe.setDotsPerMeterX(strobe::dotsPerMetre(grid.dpi));
    probe.setDotsPerMeterY(strobe::dotsPerMetre(grid.dpi));
    QPainter painter(&probe);
    painter.setFont(surface::discFont());
    surface::PainterSurface canvas(painter, grid.pointScale, grid.lineWidth, grid.chordError);
    return work(canvas);
}

} // namespace output
