#pragma once

#include "guides.h"
#include "labelledrings.h"
#include "ringplan.h"
#include "selection.h"

#include <QString>
#include <optional>
#include <vector>

namespace strobe {

class DrawSurface;

// A box (x1, y1)-(x2, y2) as the surface's Ellipse and Pie take it.
struct Box
{
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;

    friend bool operator==(const Box &, const Box &) = default;
};

// A line of text and its text cell: top-left corner and measured size.
struct TextCell
{
    QString text;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// One ring where it lies on the target.
struct RingLayout
{
    RingPlan plan; // with a check ring's gap for its label
    Box bands;     // the box of its wedges
    Box centre;    // the white centre inside it
};

// Where everything on one disc lies on one target: worked out once from the disc and the
// target (side, resolution, text metrics), read by the drawing and by every fit rule.
struct DiscLayout
{
    int size = 0;
    int rx = 0; // pixels per inch across and down
    int ry = 0;
    std::vector<RingLayout> rings; // outermost first; none without a type
    Box spindle;                   // the spindle circle
    int titlePoints = 0;           // the title's font size
    TextCell title;
    std::optional<TextCell> speeds; // the speeds line, with the dual option
    std::vector<CheckLabel> labels; // labelled rings' labels
    QString ringSpeeds;             // the speeds of the rings, joined by ", "
    // Pixels from the middle to the innermost ring's bands, across and down.
    int clearX = 0;
    int clearY = 0;
    int legendTop = 0; // the legend's line, half a line below the speeds line's place
    int legendPoints = 0;

    DiscPlan plan() const;
};

// The boxes of ring `plan.ring` and of the spindle circle on a disc of `size` at rx, ry, its
// bands `ringWidth` inches wide.
RingLayout layOutRing(int size, int rx, int ry, const RingPlan &plan,
                      double ringWidth = kWidestRing);
Box spindleCircle(int size, int rx, int ry);
// The spindle circle as guides draw it, the one line to cut the hole along: its box as far
// from every edge of the square as from the opposite one, so that it lies on the rings'
// centre, where the spindle circle's own box may reach a pixel less far right and down.
// Drawn filled white, it hides that one.
Box holeLine(int size, int rx, int ry);

// Whether the legend's line holds its text in a font of at least kMinLegendFontMm on a disc of
// `size` at `dpi` (0: the surface's own); where it does not, the disc is drawn without it.
bool legendFits(DrawSurface &surface, int size, int dpi, const DiscDescription &disc);

// The disc laid out on the target: dpi 0 takes the surface's own resolution, and text is
// measured as the surface draws it from the font size it has now. Leaves the surface as it
// found it.
DiscLayout layOutDisc(DrawSurface &surface, int size, int dpi, const DiscDescription &disc);

// Whether the innermost ring's white centre holds the spindle circle inside it and the text
// cells of the title and the speeds line: a disc too small for its resolution draws its
// rings over them. A layout without rings holds nothing.
bool centreHolds(const DiscLayout &layout);
// The same for the disc laid out on the target, worked out without placing the labelled
// rings' labels, which the centre does not depend on: it costs the same for 4 rings as for 64.
bool centreHolds(DrawSurface &surface, int size, int dpi, const DiscDescription &disc);

} // namespace strobe
