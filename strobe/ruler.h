#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace strobe {

class DrawSurface;

// A scale ruler: millimetres (ticks every millimetre, longer every 5 and 10, numbered every
// 10) or inches (ticks every sixteenth, numbered every inch), read from left to right.
enum class RulerUnit { Millimetre, Inch };

struct Ruler
{
    RulerUnit unit = RulerUnit::Millimetre;
    int length = 100;  // in whole units of the scale
    bool down = false; // read from top to bottom, its ticks to the right of its base line

    friend bool operator==(const Ruler &, const Ruler &) = default;
};

// A box of whole pixels, right and bottom excluded.
struct PixelBox
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    friend bool operator==(const PixelBox &, const PixelBox &) = default;
};

// A ruler and where it goes: the zero tick's middle at x, the top of its base line at y; for
// a ruler read downward, the zero tick's middle at y, the left of its base line at x.
struct PlacedRuler
{
    Ruler ruler;
    int x = 0;
    int y = 0;
};

// What a ruler covers, ticks and numbers, relative to its zero tick's place, for a
// resolution of rx by ry pixels per inch and numbers in `points` points.
PixelBox rulerBox(DrawSurface &surface, const Ruler &ruler, int rx, int ry, int points);

// Draws a placed ruler. Leaves a black pen, a white brush and the font size as it was.
void drawRuler(DrawSurface &surface, const PlacedRuler &placed, int rx, int ry, int points);

// The rulers that fit in the top corners of the square (0, 0)-(size, size) outside its disc:
// millimetres on the left and inches on the right, each the longest of 100, 50 or 20 mm (4,
// 2 or 1 in) that stays clear of the disc's edge, none where even the shortest does not.
QList<PlacedRuler> cornerRulers(DrawSurface &surface, int size, int rx, int ry, int points);

// A 100 mm and a 4 in ruler in the margin of `page` around the disc's square `disc`, each
// where there is room: below the disc, then above it, then beside it.
QList<PlacedRuler> marginRulers(DrawSurface &surface, const PixelBox &page, const PixelBox &disc,
                                int rx, int ry, int points);

// A millimetre ruler read downward, for a check of the scale in both directions: down the
// left edge in the bottom-left corner of the square (0, 0)-(size, size) outside its disc, the
// longest of 100, 50 or 20 mm that stays clear of the disc's edge; nothing where none does.
// The rulers of cornerRulers keep their places along the top edge.
std::optional<PlacedRuler> cornerSideRuler(DrawSurface &surface, int size, int rx, int ry,
                                           int points);

// A millimetre ruler read downward in the margin of `page`, clear of `taken` (the rulers placed
// already) and of the disc, as high as it goes: the longest of 100, 50 or 20 mm that fits in
// the columns of the disc's square (at its left, else its right side), beside the rim where
// it curves away, so that nothing lies wider than the disc; else the longest along the page's
// left or right edge. The disc is the circle inscribed in `disc` when `round`, else all of
// that box (a tiled piece's window), which leaves only the page's edges.
std::optional<PlacedRuler> marginSideRuler(DrawSurface &surface, const PixelBox &page,
                                           const PixelBox &disc, bool round,
                                           const QList<PlacedRuler> &taken, int rx, int ry,
                                           int points);

} // namespace strobe
