#include "discfit.h"

#include "discgeometry.h"
#include "disclayout.h"
#include "paintersurface.h"

#include <QImage>
#include <QPainter>

namespace output {

bool discHolds(const strobe::DiscDescription &disc, const DiscFileOptions &options)
{
    // Text is measured as a file draws it: at the logical resolution of its image.
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(strobe::dotsPerMetre(strobe::kTextDpi));
    device.setDotsPerMeterY(strobe::dotsPerMetre(strobe::kTextDpi));
    QPainter painter(&device);
    painter.setFont(surface::discFont());
    surface::PainterSurface metrics(painter);
    return strobe::centreHolds(strobe::layOutDisc(metrics, options.size, options.dpi, disc));
}

std::optional<int> smallestHoldingSize(const strobe::DiscDescription &disc, int dpi, int minSize,
                                       int maxSize)
{
    const auto holds = [&](int size) { return discHolds(disc, {size, dpi}); };
    if (!holds(maxSize))
        return std::nullopt;
    if (holds(minSize))
        return minSize;
    // holds(high) and not holds(low), all the way down.
    int low = minSize;
    int high = maxSize;
    while (high - low > 1) {
        const int middle = low + (high - low) / 2;
        (holds(middle) ? high : low) = middle;
    }
    return high;
}

} // namespace output
