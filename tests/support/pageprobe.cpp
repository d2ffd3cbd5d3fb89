/*
 * Measures a page by splitting rows or columns of pixels into dark runs, with ringprobe::isDark as
 * the threshold. The disc is placed from the bounds of the dark area, and a ruler is recognised by
 * the number of runs a line crosses. All results are in pixels.
 */
#include "pageprobe.h"

#include "ringprobe.h"

namespace pageprobe {

QList<double> runMiddles(const QImage &image, int y)
{
    QList<double> middles;
    int start = -1;
    // One step past the last column counts as light, so a run touching the right edge is closed
    // too.
    for (int x = 0; x <= image.width(); ++x) {
        const bool dark = x < image.width() && ringprobe::isDark(image.pixel(x, y));
        if (dark && start < 0)
            start = x;
        if (!dark && start >= 0) {
            // x is the first light pixel after the run: dark pixels 4 to 6 give (4 + 7) / 2 = 5.5,
            // the centre of the run's full width.
            middles.append((start + x) / 2.0);
            start = -1;
        }
    }
    return middles;
}

std::optional<QRectF> discSquare(const QImage &page)
{
    const QRect dark = ringprobe::darkBounds(page);
    if (dark.isEmpty())
        return std::nullopt;
    // The rows whose dark pixels reach the leftmost column lie around the disc's middle.
    int first = -1;
    int last = -1;
    for (int y = dark.top(); y <= dark.bottom(); ++y)
        if (ringprobe::isDark(page.pixel(dark.left(), y))) {
            first = first < 0 ? y : first;
            last = y;
        }
    // The width covers all dark pixels, so nothing else on the page may reach further left or
    // right than the disc.
    const double side = dark.width();
    // Adding 1 counts the last row in full: rows 100 to 103 have their middle at 102.
    const double middle = (first + last + 1) / 2.0;
    return QRectF(dark.left(), middle - side / 2, side, side);
}

std::optional<double> rulerLength(const QImage &page, int fromY, int toY, int ticks)
{
    for (int y = std::max(0, fromY); y < std::min(toY, page.height()); ++y) {
        const QList<double> middles = runMiddles(page, y);
        // The count must match exactly; a row along a solid line, for instance, gives a single run
        // and is passed over.
        if (middles.size() == ticks)
            return middles.last() - middles.first();
    }
    return std::nullopt;
}

std::optional<double> downwardRulerLength(const QImage &page, int fromX, int toX, int ticks)
{
    for (int x = std::max(0, fromX); x < std::min(toX, page.width()); ++x) {
        QList<double> middles;
        int start = -1;
        for (int y = 0; y <= page.height(); ++y) {
            const bool dark = y < page.height() && ringprobe::isDark(page.pixel(x, y));
            if (dark && start < 0)
                start = y;
            if (!dark && start >= 0) {
                middles.append((start + y) / 2.0);
                start = -1;
            }
        }
        if (middles.size() == ticks)
            return middles.last() - middles.first();
    }
    return std::nullopt;
}

} // namespace pageprobe
