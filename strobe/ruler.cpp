/*
 * Measures, draws and places printed rulers in millimetres and inches, in the corners around a
 * disc or in the page's margins. A placement routine asks rulerBox for a ruler's extent about its
 * zero tick, shifts that box to a candidate place and keeps the place if it clears the disc, the
 * page edges or other rulers. The result is a PlacedRuler, which drawRuler later paints. Measuring
 * and painting share the same tick, line and font arithmetic, so both must be given the same
 * resolution and point size and be changed together.
 */
#include "ruler.h"

#include "drawsurface.h"
#include "guides.h"

#include <algorithm>
#include <cmath>

namespace strobe {

namespace {

// Tick lengths from the base line's top, in millimetres.
constexpr double kTenthTickMm = 2.5; // every 10 mm, every inch
constexpr double kFifthTickMm = 1.8; // every 5 mm
constexpr double kMillimetreTickMm = 1.2;
constexpr double kHalfInchTickMm = 2.0;
constexpr double kQuarterInchTickMm = 1.6;
constexpr double kEighthInchTickMm = 1.3;
constexpr double kSixteenthTickMm = 1.0;
constexpr double kLineMm = 0.15;     // width of the ticks and the base line
constexpr double kNumberGapMm = 0.3; // between the longest tick and the numbers
constexpr double kEdgeInsetMm = 0.5; // from a file's edges
constexpr double kRimClearMm = 1.0;  // from the disc's edge
constexpr double kMarginGapMm = 3.0; // between the disc, the rulers and each other
constexpr int kSixteenths = 16;

// Ticks of a ruler, from the zero tick.
int tickCount(const Ruler &ruler)
{
    // Counts intervals, so the drawing loops run to this value inclusive: a 100 mm ruler has 101
    // ticks and a 4 inch one has 65.
    return ruler.unit == RulerUnit::Millimetre ? ruler.length : ruler.length * kSixteenths;
}

// Pixels from the zero tick to tick `k`, rounded on its own so that no error adds up.
int tickOffset(const Ruler &ruler, int k, int rx)
{
    const double perTick =
        ruler.unit == RulerUnit::Millimetre ? rx / kMillimetresPerInch : double(rx) / kSixteenths;
    // At 300 pixels per inch a millimetre is 11.81 pixels, so tick 10 lands on 118; adding up
    // steps rounded to 12 would put it on 120.
    return static_cast<int>(std::lround(k * perTick));
}

// Tests run from the coarsest division to the finest, since a multiple of 16 is also one of 8, 4
// and 2. Tick 24 of an inch ruler fails the first test, passes the second and gets the half-inch
// length.
double tickMm(const Ruler &ruler, int k)
{
    if (ruler.unit == RulerUnit::Millimetre)
        return k % 10 == 0 ? kTenthTickMm : k % 5 == 0 ? kFifthTickMm : kMillimetreTickMm;
    if (k % 16 == 0)
        return kTenthTickMm;
    if (k % 8 == 0)
        return kHalfInchTickMm;
    if (k % 4 == 0)
        return kQuarterInchTickMm;
    return k % 2 == 0 ? kEighthInchTickMm : kSixteenthTickMm;
}

// Ticks that carry a number, and the number.
int ticksPerNumber(const Ruler &ruler)
{
    return ruler.unit == RulerUnit::Millimetre ? 10 : kSixteenths;
}

QString numberAt(const Ruler &ruler, int k)
{
    // Callers pass multiples of ticksPerNumber, so the division is exact: tick 32 of an inch ruler
    // reads "2".
    return QString::number(ruler.unit == RulerUnit::Millimetre ? k : k / kSixteenths);
}

// The unit's name, written in the number row halfway to the first number.
QString unitName(const Ruler &ruler)
{
    return ruler.unit == RulerUnit::Millimetre ? QStringLiteral("mm") : QStringLiteral("in");
}

// Even, so that a tick's middle falls exactly on its place.
int lineWidth(int pixelsPerInch)
{
    // Half the width is rounded and then doubled, with a floor of one pixel, so a line is at least
    // 2 pixels wide and cannot vanish at a low resolution.
    return 2 * std::max(1, pixelsNearest(kLineMm / 2, pixelsPerInch));
}

int numberTop(int ry)
{
    // The tenth tick is the longest in both units, so numbers placed here clear every tick. A
    // downward ruler passes its horizontal resolution instead, as its numbers stand beside the
    // ticks.
    return pixelsNearest(kTenthTickMm + kNumberGapMm, ry);
}

// Runs `work` with the surface's font at `points`, then puts the size back.
template<typename Work> auto atPoints(DrawSurface &surface, int points, Work work)
{
    // Text is measured and drawn at the font's current size, so the old size is kept for whatever
    // the caller does next. The result is held in a variable, which is why `work` must return a
    // value.
    const int before = surface.FontSize();
    surface.SetFontSize(points);
    const auto result = work();
    surface.SetFontSize(before);
    return result;
}

// Turns a box measured from the zero tick into one in page pixels, with (x, y) as the place of
// that tick.
PixelBox shifted(const PixelBox &box, int x, int y)
{
    return {box.left + x, box.top + y, box.right + x, box.bottom + y};
}

double distance(double dx, double dy)
{
    return std::hypot(dx, dy);
}

} // namespace

// The box is relative to the point where the zero tick meets the top or left of the base line, not
// to its own corner. The first number and half a tick reach back past that point, so one side is
// negative and callers subtract it to line the box up with an edge.
PixelBox rulerBox(DrawSurface &surface, const Ruler &ruler, int rx, int ry, int points)
{
    if (ruler.down)
        return atPoints(surface, points, [&] {
            const int t = lineWidth(ry);
            const int end = tickOffset(ruler, tickCount(ruler), ry);
            int widest = 0;
            // Numbers are left-aligned beside the ticks, so the widest of them sets the right
            // side; each one is measured because digits can differ in width.
            for (int k = 0; k <= tickCount(ruler); k += ticksPerNumber(ruler))
                widest = std::max(widest, surface.TextWidth(numberAt(ruler, k)));
            const int half = surface.TextHeight(numberAt(ruler, 0)) / 2;
            // The extra pixel covers odd text heights: a height of 9 gives a half of 4, and text
            // starting 4 above the tick ends 5 below it.
            return PixelBox{0, std::min(-t / 2, -half), numberTop(rx) + widest,
                            std::max(end - t / 2 + t, end + half + 1)};
        });
    return atPoints(surface, points, [&] {
        const int t = lineWidth(rx);
        const int last = tickCount(ruler);
        const int end = tickOffset(ruler, last, rx);
        const QString first = numberAt(ruler, 0);
        const QString final = numberAt(ruler, last);
        PixelBox box;
        box.left = std::min(-t / 2, -surface.TextWidth(first) / 2);
        // Written as minus half plus whole to follow drawRuler's centring with integer halves. A
        // number 7 wide starts 3 left of the tick and ends 4 right of it, which adding half the
        // width would miss by a pixel.
        box.right = std::max(end - t / 2 + t,
                             end - surface.TextWidth(final) / 2 + surface.TextWidth(final));
        box.top = 0;
        box.bottom = numberTop(ry) + surface.TextHeight(final);
        return box;
    });
}

namespace {

// A ruler read downward: its ticks go right from the base line, its numbers beside them.
void drawDownward(DrawSurface &surface, const PlacedRuler &placed, int rx, int ry, int points)
{
    const Ruler &ruler = placed.ruler;
    const int x = placed.x;
    const int y = placed.y;
    const int t = lineWidth(ry);
    const int last = tickCount(ruler);

    surface.SetPenColour(Colour::Black);
    surface.SetBrushColour(Colour::Black);
    // The base line starts half a tick before zero and ends half a tick after the last one, so the
    // outer edges of the end ticks are flush with it.
    surface.FillRect(x, y - t / 2, x + lineWidth(rx), y + tickOffset(ruler, last, ry) - t / 2 + t);
    for (int k = 0; k <= last; ++k) {
        // Ticks are centred on their offset along the scale, while across it they start at the
        // base line's own edge, x.
        const int top = y + tickOffset(ruler, k, ry) - t / 2;
        surface.FillRect(x, top, x + pixelsNearest(tickMm(ruler, k), rx), top + t);
    }

    // The ticks needed a black brush; it is white before any text goes out, and stays so on
    // return.
    surface.SetBrushColour(Colour::White);
    atPoints(surface, points, [&] {
        const int left = x + numberTop(rx);
        const auto beside = [&](const QString &text, int offset) {
            surface.TextOut(left, y + offset - surface.TextHeight(text) / 2, text);
        };
        const int step = ticksPerNumber(ruler);
        for (int k = 0; k <= last; k += step)
            beside(numberAt(ruler, k), tickOffset(ruler, k, ry));
        // Half a step is tick 5 in millimetres and tick 8 in inches, between the numbers at zero
        // and at the first step.
        beside(unitName(ruler), tickOffset(ruler, step / 2, ry));
        // The value is unused; it only gives atPoints something to return.
        return 0;
    });
}

} // namespace

void drawRuler(DrawSurface &surface, const PlacedRuler &placed, int rx, int ry, int points)
{
    // Downward rulers swap the roles of rx and ry, so they have their own routine; callers can
    // hand either kind to this one.
    if (placed.ruler.down) {
        drawDownward(surface, placed, rx, ry, points);
        return;
    }
    const Ruler &ruler = placed.ruler;
    const int x = placed.x;
    const int y = placed.y;
    const int t = lineWidth(rx);
    const int last = tickCount(ruler);

    surface.SetPenColour(Colour::Black);
    surface.SetBrushColour(Colour::Black);
    // Horizontal widths come from rx and the base line's thickness from ry, which keeps the ruler
    // true on a device whose two resolutions differ.
    surface.FillRect(x - t / 2, y, x + tickOffset(ruler, last, rx) - t / 2 + t, y + lineWidth(ry));
    for (int k = 0; k <= last; ++k) {
        const int left = x + tickOffset(ruler, k, rx) - t / 2;
        surface.FillRect(left, y, left + t, y + pixelsNearest(tickMm(ruler, k), ry));
    }

    surface.SetBrushColour(Colour::White);
    atPoints(surface, points, [&] {
        const int top = y + numberTop(ry);
        const auto centred = [&](const QString &text, int offset) {
            surface.TextOut(x + offset - surface.TextWidth(text) / 2, top, text);
        };
        const int step = ticksPerNumber(ruler);
        for (int k = 0; k <= last; k += step)
            centred(numberAt(ruler, k), tickOffset(ruler, k, rx));
        centred(unitName(ruler), tickOffset(ruler, step / 2, rx));
        return 0;
    });
}

// The disc is taken to fill a square of side `size`, leaving only the corners free. Millimetres go
// top left and inches top right, each at the longest length that fits; a unit for which none fits
// is left out.
QList<PlacedRuler> cornerRulers(DrawSurface &surface, int size, int rx, int ry, int points)
{
    const double c = size / 2.0;
    // The distance a ruler must keep from the disc's centre: its radius plus a gap of at least one
    // pixel, even where the gap rounds to nothing.
    const double clear = c + std::max(pixelsNearest(kRimClearMm, rx), 1);
    const int insetX = pixelsNearest(kEdgeInsetMm, rx);
    const int insetY = pixelsNearest(kEdgeInsetMm, ry);
    const auto outsideDisc = [&](double nearX, double nearY) {
        return distance(nearX - c, nearY - c) >= clear;
    };

    QList<PlacedRuler> placed;
    for (const RulerUnit unit : {RulerUnit::Millimetre, RulerUnit::Inch}) {
        const bool metric = unit == RulerUnit::Millimetre;
        // Longest first, because the loop stops at the first length that fits.
        for (const int length : metric ? QList<int>{100, 50, 20} : QList<int>{4, 2, 1}) {
            const Ruler ruler{unit, length};
            const PixelBox box = rulerBox(surface, ruler, rx, ry, points);
            // Millimetres from the left edge, inches up to the right edge.
            const int x = metric ? insetX - box.left : size - insetX - box.right;
            const PixelBox at = shifted(box, x, insetY);
            const double nearX = metric ? at.right : at.left;
            const bool inCorner = metric ? nearX < c : nearX > c;
            // A box lying wholly in one quarter of the square is nearest the centre at its inner
            // bottom corner, so testing that one point is enough. With c = 500 and clear = 510, a
            // corner at (100, 100) is 565 away and fits, while (200, 100) is 500 away and does
            // not. Without the two tests against c, a box could reach across the disc and still
            // have a distant corner.
            if (at.bottom < c && inCorner && outsideDisc(nearX, at.bottom)) {
                // What is stored is the place of the zero tick; insetY serves directly because the
                // top of a horizontal ruler's box is 0.
                placed.append({ruler, x, insetY});
                break;
            }
        }
    }
    return placed;
}

// Places a 100 mm and a 4 inch ruler outside the disc's square, trying the strips below, above,
// right and left of it in that order. Lengths are fixed here: a ruler that fits no strip is left
// out, not shortened.
QList<PlacedRuler> marginRulers(DrawSurface &surface, const PixelBox &page, const PixelBox &disc,
                                int rx, int ry, int points)
{
    const int gapX = pixelsNearest(kMarginGapMm, rx);
    const int gapY = pixelsNearest(kMarginGapMm, ry);
    // A free strip of the margin, filled from the side next to the disc.
    struct Strip
    {
        // Shrinks as rulers are placed, so the next one is tried in what is left.
        PixelBox free;
        bool fromBottom;
    };
    QList<Strip> strips{
        {{page.left, disc.bottom + gapY, page.right, page.bottom}, false},
        {{page.left, page.top, page.right, disc.top - gapY}, true},
        {{disc.right + gapX, disc.top, page.right, page.bottom}, false},
        {{page.left, disc.top, disc.left - gapX, page.bottom}, false},
    };

    QList<PlacedRuler> placed;
    for (const Ruler &ruler : {Ruler{RulerUnit::Millimetre, 100}, Ruler{RulerUnit::Inch, 4}}) {
        const PixelBox box = rulerBox(surface, ruler, rx, ry, points);
        for (Strip &strip : strips) {
            PixelBox &free = strip.free;
            // A margin narrower than the gap gives a strip of negative size, which also fails
            // here.
            if (free.width() < box.width() || free.height() < box.height())
                continue;
            // Under the disc's middle where the strip allows.
            const int middle = (disc.left + disc.right) / 2;
            // The size test above keeps the lower bound from passing the upper one, as std::clamp
            // requires. With a strip from 0 to 1000, a disc centred at 750 and a box 600 wide, the
            // wish for 450 is cut to 400. In the side strips the disc's middle lies outside, so
            // the ruler ends up against the side next to the disc.
            const int left =
                std::clamp(middle - box.width() / 2, free.left, free.right - box.width());
            const int top = strip.fromBottom ? free.bottom - box.height() : free.top;
            // Converts the box's corner back to the zero tick's place, undoing the box's own
            // offsets.
            placed.append({ruler, left - box.left, top - box.top});
            // The taken height and a gap come off the side next to the disc, so a second ruler in
            // this strip stacks outward.
            if (strip.fromBottom)
                free.bottom = top - gapY;
            else
                free.top = top + box.height() + gapY;
            break;
        }
    }
    return placed;
}

namespace {

// In falling order, as both side-ruler searches take the first length that fits.
constexpr int kSideLengthsMm[] = {100, 50, 20};

// Boxes closer than the gap count as overlapping; exactly the gap apart is allowed. With gapX =
// 10, a box ending at 100 and one starting at 110 do not overlap, but one starting at 109 does if
// their heights also meet.
bool overlaps(const PixelBox &a, const PixelBox &b, int gapX, int gapY)
{
    return a.left < b.right + gapX && b.left < a.right + gapX && a.top < b.bottom + gapY &&
           b.top < a.bottom + gapY;
}

// The distance from (cx, cy) to the nearest point of `box`.
double distanceTo(const PixelBox &box, double cx, double cy)
{
    // At most one of the outer terms is positive, and 0 wins when the centre lies within the box's
    // span. A box from 80 to 120 seen from 50 gives 30.
    const double dx = std::max({box.left - cx, 0.0, cx - box.right});
    const double dy = std::max({box.top - cy, 0.0, cy - box.bottom});
    return distance(dx, dy);
}

} // namespace

// Finds room for a downward millimetre ruler in the bottom left corner of the disc's square, a
// corner that cornerRulers leaves free; returns nothing when even the shortest does not fit.
std::optional<PlacedRuler> cornerSideRuler(DrawSurface &surface, int size, int rx, int ry,
                                           int points)
{
    const double c = size / 2.0;
    const double clear = c + std::max(pixelsNearest(kRimClearMm, rx), 1);
    const int insetX = pixelsNearest(kEdgeInsetMm, rx);
    const int insetY = pixelsNearest(kEdgeInsetMm, ry);
    for (const int length : kSideLengthsMm) {
        const Ruler ruler{RulerUnit::Millimetre, length, true};
        const PixelBox box = rulerBox(surface, ruler, rx, ry, points);
        const int x = insetX - box.left;
        // Aligned by its bottom, so a shorter ruler has its zero tick lower down, further from the
        // disc.
        const int y = size - insetY - box.bottom;
        const PixelBox at = shifted(box, x, y);
        // The same quarter-square test as in cornerRulers, here with the top right corner as the
        // point nearest the centre.
        if (at.top > c && at.right < c && distance(at.right - c, at.top - c) >= clear)
            return PlacedRuler{ruler, x, y};
    }
    return std::nullopt;
}

// Searches for the first free place for a downward millimetre ruler, keeping the gap from the
// rulers in `taken` and from the disc. The order of the loops sets the preference: a short ruler
// beside a round disc wins over a long one at the page's edge.
std::optional<PlacedRuler> marginSideRuler(DrawSurface &surface, const PixelBox &page,
                                           const PixelBox &disc, bool round,
                                           const QList<PlacedRuler> &taken, int rx, int ry,
                                           int points)
{
    const int gapX = pixelsNearest(kMarginGapMm, rx);
    const int gapY = pixelsNearest(kMarginGapMm, ry);
    QList<PixelBox> held;
    // Measured at `points`, so the boxes match only if those rulers are drawn at that size too.
    for (const PlacedRuler &other : taken)
        held.append(shifted(rulerBox(surface, other.ruler, rx, ry, points), other.x, other.y));
    const double cx = (disc.left + disc.right) / 2.0;
    const double cy = (disc.top + disc.bottom) / 2.0;
    const double radius = disc.width() / 2.0 + std::max(gapX, gapY);
    const auto clearOfDisc = [&](const PixelBox &at) {
        // A box clear of the disc's square passes at once. Inside the square only a round disc
        // leaves room: for one 1000 wide with gaps of 30, the nearest point must be at least 530
        // from the centre.
        return !overlaps(at, disc, gapX, gapY) || (round && distanceTo(at, cx, cy) >= radius);
    };
    const int insetX = pixelsNearest(kEdgeInsetMm, rx);
    // The floor of one pixel keeps the search moving down the page; a step of zero would never end
    // it.
    const int step = std::max(1, pixelsNearest(1, ry)); // places tried a millimetre apart
    // First in the columns of a round disc's square, beside its rim where it curves away, so
    // that nothing is drawn wider than the disc; then along the page's edges.
    for (const bool inSquare : {true, false}) {
        if (inSquare && !round)
            continue;
        for (const int length : kSideLengthsMm) {
            const Ruler ruler{RulerUnit::Millimetre, length, true};
            const PixelBox box = rulerBox(surface, ruler, rx, ry, points);
            // The left column is tried before the right one. Subtracting the box's own side puts
            // its visible edge on the line, wherever its zero tick falls.
            const QList<int> columns =
                inSquare
                    ? QList<int>{disc.left + insetX - box.left, disc.right - insetX - box.right}
                    : QList<int>{page.left - box.left, page.right - box.right};
            for (const int x : columns)
                for (int y = page.top - box.top; y + box.bottom <= page.bottom; y += step) {
                    const PixelBox at = shifted(box, x, y);
                    // x stays the same down a column, so one that sticks out of the page is given
                    // up whole.
                    if (at.left < page.left || at.right > page.right)
                        break;
                    const bool free =
                        std::none_of(held.begin(), held.end(), [&](const PixelBox &h) {
                            return overlaps(at, h, gapX, gapY);
                        });
                    if (free && clearOfDisc(at))
                        return PlacedRuler{ruler, x, y};
                }
        }
    }
    return std::nullopt;
}

} // namespace strobe
