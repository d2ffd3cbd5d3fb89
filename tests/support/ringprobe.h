#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRect>

// Reads a drawn disc back from its pixels.
namespace ringprobe {

// A run of dark pixels met while walking once round a circle, as angles in degrees from
// straight down, growing to the right (counter-clockwise on the screen).
struct Run
{
    double from;
    double to;
};

// The dark runs on the circle of `radius` around `centre`, sampled finely. A run that
// straddles the starting angle counts once.
QList<Run> darkRuns(const QImage &image, QPointF centre, double radius);

// The widest gap between consecutive dark runs, in degrees, and where it starts.
struct Gap
{
    double from = 0;
    double width = 0;
};
Gap widestGap(const QList<Run> &runs);

bool isDark(QRgb pixel);

// The first column of row `y` whose pixel is dark, scanning from `fromX` in steps of `step`;
// -1 when none.
int firstDark(const QImage &image, int y, int fromX, int step);

// Radii, from `centre`, where the first dark band met walking inward from radius `from`
// along the ray at `angle` (radians from straight down, toward the right) starts and ends;
// -1 when none is met before radius `to`.
std::pair<double, double> bandAlong(const QImage &image, QPointF centre, double angle, double from,
                                    double to);

// Whether any pixel of row `y` from column x0 up to, not including, x1 is dark.
bool darkInRow(const QImage &image, int y, int x0, int x1);

// The smallest rectangle holding every dark pixel; empty when there is none.
QRect darkBounds(const QImage &image);

// Pixels of `a` with no pixel of their shade (dark or light) at or next to their place in
// `b`: what two drawings of one disc differ by beyond an edge rounded to the next pixel.
int strayPixels(const QImage &a, const QImage &b);

// A labelled ring read back: the band count its wedges' spacing shows, and whether anything
// dark (its label) lies within 3 degrees of the bottom.
struct RingReading
{
    double bands = 0;
    bool label = false;
};

// The ring on the circle of `radius`, its pitch fitted to the wedges outside the bottom `skip`
// degrees either way (good to 0.15 bands on 472 pixels, 0.01 on 4096).
RingReading readRing(const QImage &image, QPointF centre, double radius, double skip);

} // namespace ringprobe
