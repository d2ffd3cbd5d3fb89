#include "pagelayout.h"

#include "discsize.h"

#include <QPageLayout>
#include <QRect>
#include <algorithm>
#include <cmath>

namespace output {

namespace {

// The disc's square of `size` centred on the sheet, in printable-area pixels.
DiscPlacement centred(const QPageLayout &layout, int dpi, int size)
{
    const QRect paper = layout.fullRectPixels(dpi);
    const QRect printable = layout.paintRectPixels(dpi);
    const double cx = paper.width() / 2.0 - printable.left();
    const double cy = paper.height() / 2.0 - printable.top();
    return {static_cast<int>(std::lround(cx - size / 2.0)),
            static_cast<int>(std::lround(cy - size / 2.0)), size};
}

// Whether the square lies inside the printable area. A disc of no pixels lies anywhere: it is
// refused as too small for its rings, not as too large for the page.
bool fits(const QPageLayout &layout, int dpi, const DiscPlacement &place)
{
    const QRect printable = layout.paintRectPixels(dpi);
    return place.size >= 0 && place.x >= 0 && place.y >= 0 &&
           place.x + place.size <= printable.width() && place.y + place.size <= printable.height();
}

QString millimetres(double value)
{
    return QString::number(value, 'f', 0);
}

} // namespace

double largestTrueSize(const QPageLayout &layout, int dpi)
{
    // The largest whole tenth of a millimetre that fits, centred as the disc would be.
    const QRectF printable = layout.paintRect(QPageLayout::Millimeter);
    const QRectF paper = layout.fullRect(QPageLayout::Millimeter);
    const double cx = paper.width() / 2 - printable.left();
    const double cy = paper.height() / 2 - printable.top();
    const double room = 2 * std::min({cx, printable.width() - cx, cy, printable.height() - cy});
    double largest = std::floor(room * 10) / 10;
    while (largest > 0 &&
           !fits(layout, dpi, centred(layout, dpi, strobe::pixelsForDiameter(largest, dpi))))
        largest -= 0.1;
    return std::max(0.0, std::floor(largest * 10 + 0.5) / 10);
}

strobe::Result<DiscPlacement> placeTrueSize(const QPageLayout &layout, int dpi, double diameterMm)
{
    const DiscPlacement place = centred(layout, dpi, strobe::pixelsForDiameter(diameterMm, dpi));
    if (fits(layout, dpi, place))
        return place;

    const QRectF printable = layout.paintRect(QPageLayout::Millimeter);
    const QString name = layout.pageSize().name();
    const QString page =
        name.isEmpty() ? QStringLiteral("this page") : QStringLiteral("this %1 page").arg(name);
    return strobe::Refusal{
        {},
        QStringLiteral("Could not print: a disc %1 across does not fit on %2, whose printable "
                       "area is %3 \u00d7 %4 mm; the largest that fits is %5. Choose larger "
                       "paper or a smaller disc.")
            .arg(strobe::diameterText(diameterMm), page, millimetres(printable.width()),
                 millimetres(printable.height()),
                 strobe::diameterText(largestTrueSize(layout, dpi)))};
}

} // namespace output
