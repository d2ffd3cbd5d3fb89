#include "discfit.h"

#include "discgeometry.h"
#include "disclayout.h"
#include "paintersurface.h"
#include "vectorgrid.h"

#include <QImage>
#include <QPainter>

namespace output {

bool discHolds(const strobe::DiscDescription &disc, const DiscFileOptions &options)
{
    if (options.vector) {
        const VectorGrid grid = vectorGrid(options);
        return withGridSurface(grid, [&](strobe::DrawSurface &metrics) {
            return strobe::centreHolds(metrics, grid.size, grid.dpi, disc);
        });
    }
    // Text is measured as a bitmap draws it: at the logical resolution of its image.
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(strobe::dotsPerMetre(strobe::kTextDpi));
    device.setDotsPerMeterY(strobe::dotsPerMetre(strobe::kTextDpi));
    QPainter painter(&device);
    painter.setFont(surface::discFont());
    surface::PainterSurface metrics(painter);
    return strobe::centreHolds(metrics, options.size, options.dpi, disc);
}

std::optional<int> smallestHoldingSize(const strobe::DiscDescription &disc,
                                       const DiscFileOptions &options, int minSize, int maxSize)
{
    const auto holds = [&](int size) {
        DiscFileOptions sized = options;
        sized.size = size;
        sized.diameterMm = 0; // the side in pixels is what is searched for
        return discHolds(disc, sized);
    };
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
