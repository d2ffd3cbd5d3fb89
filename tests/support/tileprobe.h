#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <optional>

// Reads the pieces of a tiled disc back from their pages' pixels.
namespace tileprobe {

// The middles of the alignment crosses on a page: bars `armMm` from the middle each way,
// crossing, found where a short horizontal bar of that length meets a vertical one.
QList<QPointF> crosses(const QImage &page, double pixelsPerMm, double armMm);

// A circle fitted to the disc's rim on a piece: the outermost dark pixel of each row, seen
// from the side named (left or right), points far off the first fit left out.
struct Circle
{
    QPointF centre;
    double radius = 0;
};
std::optional<Circle> rimCircle(const QImage &page, bool fromLeft);

// The pages of a PDF rendered in grey at `dpi`, in order; empty when poppler fails.
QList<QImage> renderPages(const QString &pdftoppm, const QString &pdf, const QString &stem,
                          int dpi);

// What the pages of a tiled disc show, laid together by their alignment crosses.
struct Assembly
{
    double across = 0;    // the disc's width, leftmost rim to rightmost, in millimetres
    double down = 0;      // its height
    double markOff = 0;   // the largest distance between neighbours' crosses seen from
                          // each piece's own disc centre
    double overlap = 1e9; // the narrowest strip that two neighbours both hold
    int pairs = 0;        // crosses found on both of two neighbours
    QString failure;
};

// Lays the pages of a disc `columns` pieces across (in reading order, rendered at
// `pixelsPerMm`) together: each neighbour moved by the mean offset of the crosses (bars
// `armMm` long each way) the two share.
Assembly assemble(const QList<QImage> &pages, int columns, double pixelsPerMm, double armMm);

} // namespace tileprobe
