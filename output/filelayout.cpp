#include "filelayout.h"

#include "checkrings.h"
#include "discgeometry.h"
#include "disclayout.h"
#include "paintersurface.h"
#include "rastersurface.h"

#include <QImage>

namespace output {

namespace {

// Text on a file is laid out at this logical resolution, as its image draws it.

// Runs `work` on a surface that measures text as a file's frames do.
template<typename Work> auto withFileSurface(Work work)
{
    QImage probe(1, 1, QImage::Format_RGB32);
    probe.setDotsPerMeterX(strobe::dotsPerMetre(strobe::kTextDpi));
    probe.setDotsPerMeterY(strobe::dotsPerMetre(strobe::kTextDpi));
    surface::RasterSurface canvas(probe, surface::discFont());
    return work(canvas);
}

} // namespace

QString discFileRefusal(const strobe::DiscDescription &disc, const DiscFileOptions &options)
{
    return withFileSurface([&](strobe::DrawSurface &canvas) {
        return strobe::labelledRingsRefusal(
            canvas, options.size, options.dpi, disc,
            QStringLiteral("on a disc of %1 pixels at %2 dpi").arg(options.size).arg(options.dpi));
    });
}

bool discFileLegendFits(const strobe::DiscDescription &disc, const DiscFileOptions &options)
{
    return withFileSurface([&](strobe::DrawSurface &canvas) {
        return strobe::legendFits(canvas, options.size, options.dpi, disc);
    });
}

strobe::DiscPlan discFilePlan(const strobe::DiscDescription &disc, const DiscFileOptions &options)
{
    strobe::DiscPlan plan = strobe::planDisc(disc.selection, disc.customRpm);
    if (strobe::labelledKindOf(disc.selection) == strobe::LabelledKind::None)
        return plan; // nothing there depends on the file's text
    withFileSurface([&](strobe::DrawSurface &canvas) {
        strobe::layOutLabelledRings(canvas, options.size, options.dpi, plan,
                                    disc.selection.ringWidth);
        return 0;
    });
    return plan;
}

} // namespace output
