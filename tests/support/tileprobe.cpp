#include "tileprobe.h"

#include "ringprobe.h"
#include "runtool.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLineF>
#include <QRectF>
#include <cmath>

namespace tileprobe {

namespace {

// The length of the dark run through (x, y) along a column.
int columnRun(const QImage &page, int x, int y)
{
    // A light starting pixel counts as no run; otherwise the run grows both ways and stops at the
    // page's edge.
    if (!ringprobe::isDark(page.pixel(x, y)))
        return 0;
    int top = y;
    int bottom = y;
    while (top > 0 && ringprobe::isDark(page.pixel(x, top - 1)))
        --top;
    while (bottom + 1 < page.height() && ringprobe::isDark(page.pixel(x, bottom + 1)))
        ++bottom;
    return bottom - top + 1;
}

} // namespace

QList<QPointF> crosses(const QImage &page, double pixelsPerMm, double armMm)
{
    // At 10 pixels per millimetre and 5 mm arms the length is 100 and the slack 2.5, so runs of 98
    // to 102 pixels pass.
    const double length = 2 * armMm * pixelsPerMm;
    const double slack = 0.25 * pixelsPerMm;
    // Rows of a horizontal bar: runs of the bar's length with one middle, row after row.
    struct Bar
    {
        double middle;
        int firstRow;
        int lastRow;
    };
    // `open` holds the bars that reached the row before, `bars` those that have ended.
    QList<Bar> open;
    QList<Bar> bars;
    for (int y = 0; y < page.height(); ++y) {
        QList<Bar> next;
        const uchar *row = page.constScanLine(y);
        const bool grey = page.format() == QImage::Format_Grayscale8;
        int start = -1;
        // Goes one step past the last column, where nothing is dark, so that a run touching the
        // right edge is closed too.
        for (int x = 0; x <= page.width(); ++x) {
            const bool dark =
                x < page.width() && (grey ? row[x] < 128 : ringprobe::isDark(page.pixel(x, y)));
            if (dark && start < 0)
                start = x;
            if (dark || start < 0)
                continue;
            const int run = x - start;
            const double middle = (start + x) / 2.0;
            start = -1;
            if (std::abs(run - length) > slack)
                continue;
            Bar bar{middle, y, y};
            // A run under a bar of the previous row continues it by taking over its first row; 1.5
            // pixels allow for a ragged edge. Without a match it starts a new bar.
            for (const Bar &before : open)
                if (std::abs(before.middle - middle) <= 1.5 && before.lastRow == y - 1)
                    bar.firstRow = before.firstRow;
            next.append(bar);
        }
        for (const Bar &before : open) {
            const bool goesOn = std::any_of(next.begin(), next.end(), [&](const Bar &bar) {
                return bar.firstRow == before.firstRow &&
                       std::abs(bar.middle - before.middle) <= 1.5;
            });
            // No run in this row took the bar up, so it is complete with the last row it had.
            if (!goesOn)
                bars.append(before);
        }
        open = next;
    }
    // Bars that reach the bottom row were never closed in the loop.
    bars.append(open);

    QList<QPointF> found;
    for (const Bar &bar : bars) {
        const int rows = bar.lastRow - bar.firstRow + 1;
        // At 10 pixels per millimetre a bar may be 2 to 5 rows thick; a solid dark patch of the
        // right width is dropped here.
        if (rows < 2 || rows > 0.5 * pixelsPerMm)
            continue;
        const double y = (bar.firstRow + bar.lastRow) / 2.0;
        // The vertical bar must be as long as the horizontal one. The middle in x already counts
        // from pixel edges, while y is a mean of row indices and needs the half: rows 10 and 11
        // meet at 11.
        if (std::abs(columnRun(page, int(bar.middle), int(y)) - length) <= slack)
            found.append({bar.middle, y + 0.5});
    }
    return found;
}

std::optional<Circle> rimCircle(const QImage &page, bool fromLeft)
{
    // Takes at most one point per row, the first dark pixel from the chosen side; rows without ink
    // give none. The rows are read as one byte per pixel, so the page must be Format_Grayscale8,
    // as renderPages delivers it.
    QList<QPointF> points;
    for (int y = 0; y < page.height(); ++y) {
        const uchar *row = page.constScanLine(y);
        for (int i = 0; i < page.width(); ++i) {
            const int x = fromLeft ? i : page.width() - 1 - i;
            if (row[x] < 128) {
                points.append({x + 0.5, y + 0.5});
                break;
            }
        }
    }
    // Kåsa's fit: x² + y² + D x + E y + F = 0 in least squares, again without the points
    // more than a millimetre or so off (a label's letters).
    std::optional<Circle> circle;
    // The first pass uses every point; the next two leave out those over 20 pixels from the circle
    // of the pass before.
    for (int pass = 0; pass < 3; ++pass) {
        // The normal equations: a 3 by 3 matrix with the right-hand side in column 3.
        double s[3][4] = {};
        int used = 0;
        for (const QPointF &p : points) {
            if (circle &&
                std::abs(std::hypot(p.x() - circle->centre.x(), p.y() - circle->centre.y()) -
                         circle->radius) > 20)
                continue;
            const double z = -(p.x() * p.x() + p.y() * p.y());
            const double v[3] = {p.x(), p.y(), 1};
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j)
                    s[i][j] += v[i] * v[j];
                s[i][3] += v[i] * z;
            }
            ++used;
        }
        if (used < 10)
            return std::nullopt;
        // Gaussian elimination on the normal equations.
        for (int i = 0; i < 3; ++i)
            for (int k = i + 1; k < 3; ++k) {
                const double f = s[k][i] / s[i][i];
                for (int j = i; j < 4; ++j)
                    s[k][j] -= f * s[i][j];
            }
        double r[3];
        // Back substitution from the last unknown up; r ends up holding D, E and F.
        for (int i = 2; i >= 0; --i) {
            r[i] = s[i][3];
            for (int j = i + 1; j < 3; ++j)
                r[i] -= s[i][j] * r[j];
            r[i] /= s[i][i];
        }
        const QPointF centre(-r[0] / 2, -r[1] / 2);
        // Completing the square gives the centre (-D/2, -E/2) and the radius. For D = -6, E = -8,
        // F = 0 that is (3, 4) and the root of 9 + 16 - 0, which is 5.
        circle =
            Circle{centre, std::sqrt(centre.x() * centre.x() + centre.y() * centre.y() - r[2])};
    }
    return circle;
}

QList<QImage> renderPages(const QString &pdftoppm, const QString &pdf, const QString &stem, int dpi)
{
    QImageReader::setAllocationLimit(1024);
    if (!runProgram(pdftoppm, {"-r", QString::number(dpi), "-aa", "no", "-aaVector", "no", "-gray",
                               pdf, stem}))
        return {};
    const QFileInfo base(stem);
    QStringList names = QDir(base.path()).entryList({base.fileName() + "-*.pgm"}, QDir::Files);
    // pdftoppm pads the page numbers to one width, so the names sort in page order.
    names.sort();
    QList<QImage> pages;
    for (const QString &name : names)
        pages.append(
            QImage(QDir(base.path()).filePath(name)).convertToFormat(QImage::Format_Grayscale8));
    return pages;
}

// Lays the pages (in reading order, `columns` across) together: each neighbour is moved by
// the mean of the offsets between the crosses the two share.
Assembly assemble(const QList<QImage> &pages, int columns, double pixelsPerMm, double armMm)
{
    Assembly result;
    const int rows = int(pages.size()) / columns;
    QList<QList<QPointF>> marks;
    QList<Circle> circles;
    for (int i = 0; i < pages.size(); ++i) {
        marks.append(crosses(pages[i], pixelsPerMm, armMm));
        // Pages in the first column are searched from the left, the others from the right, where
        // their outer rim lies.
        const std::optional<Circle> circle = rimCircle(pages[i], i % columns == 0);
        if (!circle) {
            result.failure = QStringLiteral("no rim on page %1").arg(i + 1);
            return result;
        }
        circles.append(*circle);
    }

    // Where each page's (0, 0) lies in the first page's frame.
    QList<QPointF> offsets(pages.size());
    // Places page `to` relative to page `from`, which must have its offset already.
    const auto join = [&](int from, int to) -> bool {
        QPointF sum;
        int shared = 0;
        for (const QPointF &a : marks[from])
            for (const QPointF &b : marks[to]) {
                // The page origins differ, but a cross printed on both pages lies at the same
                // vector from the disc's centre. Vectors within 1 mm of each other are taken as
                // one cross.
                const QPointF fromCentre = a - circles[from].centre;
                const QPointF toCentre = b - circles[to].centre;
                const double off = QLineF(fromCentre, toCentre).length() / pixelsPerMm;
                if (off > 1)
                    continue; // another cross
                result.markOff = std::max(result.markOff, off);
                // A cross at (900, 300) on one page and (100, 300) on the next puts the next page
                // 800 pixels further right.
                sum += a - b;
                ++shared;
            }
        result.pairs += shared;
        if (shared < 2) {
            result.failure = QStringLiteral("pages %1 and %2 share %3 crosses")
                                 .arg(from + 1)
                                 .arg(to + 1)
                                 .arg(shared);
            return false;
        }
        offsets[to] = offsets[from] + sum / shared;
        return true;
    };
    // The first page of a row joins the one above, any other its left neighbour; with two columns,
    // page index 2 joins 0 and 3 joins 2. The partner's index is lower, so it is already placed.
    for (int i = 1; i < pages.size(); ++i)
        if (!join(i % columns == 0 ? i - columns : i - 1, i))
            return result;

    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    QList<QRectF> held;
    for (int i = 0; i < pages.size(); ++i) {
        const QRectF dark = QRectF(ringprobe::darkBounds(pages[i])).translated(offsets[i]);
        held.append(dark);
        left = std::min(left, dark.left());
        right = std::max(right, dark.right() + 1);
        top = std::min(top, dark.top());
        bottom = std::max(bottom, dark.bottom() + 1);
    }
    for (int i = 0; i < pages.size(); ++i) {
        // The last column has no right neighbour and the last row none below. A negative overlap
        // would be a gap between the pieces.
        if (i % columns + 1 < columns)
            result.overlap = std::min(result.overlap, held[i].right() - held[i + 1].left());
        if (i / columns + 1 < rows)
            result.overlap = std::min(result.overlap, held[i].bottom() - held[i + columns].top());
    }
    // These were in pixels until now, unlike markOff, which join has already divided.
    result.overlap /= pixelsPerMm;
    result.across = (right - left) / pixelsPerMm;
    result.down = (bottom - top) / pixelsPerMm;
    return result;
}

} // namespace tileprobe
