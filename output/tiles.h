#pragma once

#include "paintersurface.h"
#include "refusal.h"
#include "ruler.h"
#include "selection.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <variant>

class QPageLayout;
class QPagedPaintDevice;
class QPainter;

namespace strobe {
class DrawSurface;
struct DiscExtras;
} // namespace strobe

namespace output {

// A true-size disc too large for one sheet is printed in pieces, two side by side, two one
// above the other, or four. Neighbours both print a strip this wide along their seam; the
// cut line runs down its middle, so a cut piece laid over its neighbour leaves half of it
// under the other to glue.
inline constexpr double kTileOverlapMm = 20;
// A tiled PDF's margins: room for any printer's unprintable edge.
inline constexpr double kTileSheetMarginMm = 10;

// One sheet of a tiled disc.
struct TilePiece
{
    strobe::PixelBox window; // the part of the disc's square it holds, in the disc's pixels
    int column = 0;
    int row = 0;
    QString label; // "2 of 4, top right"; empty when the disc is on one sheet
};

// The pieces of a disc `size` pixels across, in reading order, and where each goes on a
// printable area of `pageWidth` by `pageHeight` pixels: its window centred on it.
struct TilePlan
{
    int size = 0;
    int columns = 1;
    int rows = 1;
    int pageWidth = 0;
    int pageHeight = 0;
    QList<TilePiece> pieces;

    // Where the disc's own (0, 0) lies on the printable area of `piece`'s sheet.
    QPoint origin(const TilePiece &piece) const;
};

// The pieces that hold a disc of `size` pixels at rx by ry pixels per inch on a printable area
// of `pageWidth` by `pageHeight`: one when it fits, else two or four, each within the area.
// Refused, saying why, when even four pieces do not fit.
strobe::Result<TilePlan> planTiles(int size, int rx, int ry, int pageWidth, int pageHeight);
// The same for a page of `layout` printed at `dpi`.
strobe::Result<TilePlan> planTiles(const QPageLayout &layout, int dpi, int size);

// The alignment marks of a plan, in the disc's pixels: crosses on each cut line inside the
// disc's white centre (`clearX` and `clearY` from the middle to the innermost ring), two on
// each neighbour's stretch of it. None when the disc is on one sheet.
QList<QPoint> tileMarks(const TilePlan &plan, int clearX, int clearY);

// Draws, in the disc's pixels, what joins the pieces: every cut line (dashed, broken around
// the marks) and every mark, to be clipped to a piece's window; then the piece's label in the
// corner of the disc's square that only it holds. Leaves a black pen and a white brush.
void drawTileMarks(strobe::DrawSurface &surface, const TilePlan &plan, const TilePiece &piece,
                   const QList<QPoint> &marks);

// Draws the pieces on `device`, one sheet each, with `painter` active on it: the disc at its
// true size clipped to each window, the marks, cut lines and labels and, with guides, the
// rulers in each sheet's margin. Drawn at the device's own resolution, outlines `lineWidth` of
// its pixels wide and curves to within `chordError` of them.
void drawTiles(QPainter &painter, QPagedPaintDevice &device, const TilePlan &plan,
               const strobe::DiscDescription &disc, const strobe::DiscExtras &extras,
               double lineWidth = 1.0, double chordError = surface::PainterSurface::kChordError);

} // namespace output
