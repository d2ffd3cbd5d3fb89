#include "tiles.h"

#include "discdrawing.h"
#include "disclayout.h"
#include "drawsurface.h"
#include "guides.h"
#include "paintersurface.h"

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace output {

namespace {

constexpr double kMarkArmMm = 4;    // from a mark's middle to the end of each bar
constexpr double kLineHalfMm = 0.1; // half the width of the marks' bars and the cut line
constexpr double kDashMm = 3;       // the cut line's dashes and the gaps between them
constexpr double kDashGapMm = 2;    //
constexpr double kMarkClearMm = 6;  // the cut line stops this far from a mark's middle
constexpr double kLabelInsetMm = 3; // the label from the corner of the disc's square
constexpr int kLabelPoints = 10;    // the label, as the title at its least
constexpr double kNearMark = 0.35;  // marks at these fractions of the white centre's
constexpr double kFarMark = 0.7;    // radius from the middle
constexpr int kRulerPoints = 5;     // the rulers' numbers, as on a page of one sheet

QString pieceName(const TilePlan &plan, const TilePiece &piece)
{
    const QString across = piece.column == 0 ? QStringLiteral("left") : QStringLiteral("right");
    const QString down = piece.row == 0 ? QStringLiteral("top") : QStringLiteral("bottom");
    if (plan.columns > 1 && plan.rows > 1)
        return down + u' ' + across;
    return plan.columns > 1 ? across : down;
}

// The stretch of a disc `size` across that piece `index` of `count` holds along one axis.
std::pair<int, int> stretch(int size, int count, int index, int halfOverlap)
{
    if (count == 1)
        return {0, size};
    const int middle = size / 2;
    return index == 0 ? std::pair{0, middle + halfOverlap} : std::pair{middle - halfOverlap, size};
}

// A bar from (x1, y1) to (x2, y2) along one axis, `halfX` and `halfY` either side of it.
void bar(strobe::DrawSurface &surface, int x1, int y1, int x2, int y2, int halfX, int halfY)
{
    surface.FillRect(std::min(x1, x2) - halfX, std::min(y1, y2) - halfY, std::max(x1, x2) + halfX,
                     std::max(y1, y2) + halfY);
}

} // namespace

QPoint TilePlan::origin(const TilePiece &piece) const
{
    const strobe::PixelBox &w = piece.window;
    return {(pageWidth - w.width()) / 2 - w.left, (pageHeight - w.height()) / 2 - w.top};
}

strobe::Result<TilePlan> planTiles(int size, int rx, int ry, int pageWidth, int pageHeight)
{
    TilePlan plan{size, size > pageWidth ? 2 : 1, size > pageHeight ? 2 : 1, pageWidth, pageHeight,
                  {}};
    const int halfX = strobe::pixelsNearest(kTileOverlapMm / 2, rx);
    const int halfY = strobe::pixelsNearest(kTileOverlapMm / 2, ry);
    const int count = plan.columns * plan.rows;
    for (int row = 0; row < plan.rows; ++row)
        for (int column = 0; column < plan.columns; ++column) {
            const auto [left, right] = stretch(size, plan.columns, column, halfX);
            const auto [top, bottom] = stretch(size, plan.rows, row, halfY);
            TilePiece piece{{left, top, right, bottom}, column, row, {}};
            if (piece.window.width() > pageWidth || piece.window.height() > pageHeight)
                return strobe::Refusal{{},
                                       QStringLiteral("even on four sheets the pieces of a "
                                                      "disc this large do not fit the "
                                                      "printable area")};
            if (count > 1)
                piece.label = QStringLiteral("%1 of %2, %3")
                                  .arg(plan.pieces.size() + 1)
                                  .arg(count)
                                  .arg(pieceName(plan, piece));
            plan.pieces.append(piece);
        }
    return plan;
}

strobe::Result<TilePlan> planTiles(const QPageLayout &layout, int dpi, int size)
{
    const QRect printable = layout.paintRectPixels(dpi);
    return planTiles(size, dpi, dpi, printable.width(), printable.height());
}

QList<QPoint> tileMarks(const TilePlan &plan, int clearX, int clearY)
{
    QList<QPoint> marks;
    const int c = plan.size / 2;
    for (const double fraction : {kNearMark, kFarMark}) {
        const int down = static_cast<int>(std::lround(fraction * clearY));
        const int across = static_cast<int>(std::lround(fraction * clearX));
        if (plan.columns > 1)
            marks << QPoint(c, c - down) << QPoint(c, c + down);
        if (plan.rows > 1)
            marks << QPoint(c - across, c) << QPoint(c + across, c);
    }
    return marks;
}

void drawTileMarks(strobe::DrawSurface &surface, const TilePlan &plan, const TilePiece &piece,
                   const QList<QPoint> &marks)
{
    if (plan.pieces.size() < 2)
        return;
    const int rx = surface.PixelsPerInchX();
    const int ry = surface.PixelsPerInchY();
    const int hx = std::max(1, strobe::pixelsNearest(kLineHalfMm, rx));
    const int hy = std::max(1, strobe::pixelsNearest(kLineHalfMm, ry));
    const int c = plan.size / 2;
    surface.SetPenColour(strobe::Colour::Black);
    surface.SetBrushColour(strobe::Colour::Black);

    // The cut lines: dashes from one edge of the square to the other, none near a mark.
    const auto nearMark = [&](int x, int y) {
        return std::any_of(marks.begin(), marks.end(), [&](const QPoint &mark) {
            return std::hypot((x - mark.x()) * strobe::kMillimetresPerInch / rx,
                              (y - mark.y()) * strobe::kMillimetresPerInch / ry) < kMarkClearMm;
        });
    };
    const auto dashes = [&](bool vertical, int pixelsPerInch) {
        const int dash = strobe::pixelsNearest(kDashMm, pixelsPerInch);
        const int step = dash + strobe::pixelsNearest(kDashGapMm, pixelsPerInch);
        for (int from = 0; from < plan.size; from += step) {
            const int to = std::min(from + dash, plan.size);
            const bool clear = vertical ? !nearMark(c, from) && !nearMark(c, to)
                                        : !nearMark(from, c) && !nearMark(to, c);
            if (!clear)
                continue;
            if (vertical)
                surface.FillRect(c - hx, from, c + hx, to);
            else
                surface.FillRect(from, c - hy, to, c + hy);
        }
    };
    if (plan.columns > 1)
        dashes(true, ry);
    if (plan.rows > 1)
        dashes(false, rx);

    const int armX = strobe::pixelsNearest(kMarkArmMm, rx);
    const int armY = strobe::pixelsNearest(kMarkArmMm, ry);
    for (const QPoint &mark : marks) {
        bar(surface, mark.x() - armX, mark.y(), mark.x() + armX, mark.y(), 0, hy);
        bar(surface, mark.x(), mark.y() - armY, mark.x(), mark.y() + armY, hx, 0);
    }

    // The label in the corner of the square that only this piece holds.
    const int before = surface.FontSize();
    surface.SetFontSize(std::max(before, kLabelPoints));
    surface.SetBrushColour(strobe::Colour::White);
    const int insetX = strobe::pixelsNearest(kLabelInsetMm, rx);
    const int insetY = strobe::pixelsNearest(kLabelInsetMm, ry);
    const bool right = plan.columns > 1 && piece.column == 1;
    const bool bottom = plan.rows > 1 && piece.row == 1;
    const int x = right ? plan.size - insetX - surface.TextWidth(piece.label) : insetX;
    const int y = bottom ? plan.size - insetY - surface.TextHeight(piece.label) : insetY;
    surface.TextOut(x, y, piece.label);
    surface.SetFontSize(before);
}

void drawTiles(QPainter &painter, QPagedPaintDevice &device, const TilePlan &plan,
               const strobe::DiscDescription &disc, const strobe::DiscExtras &extras,
               double lineWidth, double chordError)
{
    painter.setFont(surface::discFont());
    surface::PainterSurface canvas(painter, 1.0, lineWidth, chordError);
    const strobe::DiscLayout layout = strobe::layOutDisc(canvas, plan.size, 0, disc);
    const QList<QPoint> marks = tileMarks(plan, layout.clearX, layout.clearY);
    const int rx = canvas.PixelsPerInchX();
    const int ry = canvas.PixelsPerInchY();
    for (int i = 0; i < plan.pieces.size(); ++i) {
        const TilePiece &piece = plan.pieces[i];
        if (i > 0)
            device.newPage();
        const QPoint origin = plan.origin(piece);
        const strobe::PixelBox &w = piece.window;
        painter.save();
        painter.setClipRect(QRect(origin.x() + w.left, origin.y() + w.top, w.width(), w.height()));
        painter.translate(origin);
        strobe::DrawDisc(canvas, plan.size, 0, disc, extras);
        drawTileMarks(canvas, plan, piece, marks);
        painter.restore();

        if (!extras.guides || !disc.selection.hasType())
            continue;
        const strobe::PixelBox page{0, 0, plan.pageWidth, plan.pageHeight};
        // The window stands for the disc's square: the rulers keep clear of all a piece holds,
        // and of the round disc where it is whole.
        const strobe::PixelBox held{origin.x() + w.left, origin.y() + w.top, origin.x() + w.right,
                                    origin.y() + w.bottom};
        QList<strobe::PlacedRuler> rulers =
            strobe::marginRulers(canvas, page, held, rx, ry, kRulerPoints);
        if (const auto side = strobe::marginSideRuler(canvas, page, held, plan.pieces.size() == 1,
                                                      rulers, rx, ry, kRulerPoints))
            rulers.append(*side);
        for (const strobe::PlacedRuler &ruler : rulers)
            strobe::drawRuler(canvas, ruler, rx, ry, kRulerPoints);
    }
}

} // namespace output
