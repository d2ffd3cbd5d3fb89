#include "filelayout.h"

#include "checkrings.h"
#include "discgeometry.h"
#include "disclayout.h"
#include "paintersurface.h"
#include "rastersurface.h"
#include "vectorgrid.h"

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

// Runs `work` with a surface that measures text as a file of `options` draws it, and the
// side and resolution the file lays the disc out at.
template<typename Work> auto onFileSurface(const DiscFileOptions &options, Work work)
{
    if (options.vector) {
        const VectorGrid grid = vectorGrid(options);
        return withGridSurface(
            grid, [&](strobe::DrawSurface &canvas) { return work(canvas, grid.size, grid.dpi); });
    }
    return withFileSurface(
        [&](strobe::DrawSurface &canvas) { return work(canvas, options.size, options.dpi); });
}

} // namespace

strobe::Outcome discFileRefusal(const strobe::DiscDescription &disc, const DiscFileOptions &options)
{
    return onFileSurface(options, [&](strobe::DrawSurface &canvas, int size, int dpi) {
        return strobe::labelledRingsRefusal(
            canvas, size, dpi, disc,
            QStringLiteral("on a disc of %1 pixels at %2 dpi").arg(options.size).arg(options.dpi));
    });
}

bool discFileLegendFits(const strobe::DiscDescription &disc, const DiscFileOptions &options)
{
    return onFileSurface(options, [&](strobe::DrawSurface &canvas, int size, int dpi) {
        return strobe::legendFits(canvas, size, dpi, disc);
    });
}

strobe::DiscPlan discFilePlan(const strobe::DiscDescription &disc, const DiscFileOptions &options)
{
    strobe::DiscPlan plan = strobe::planDisc(disc.selection, disc.customRpm);
    if (strobe::labelledKindOf(disc.selection) == strobe::LabelledKind::None)
        return plan; // nothing there depends on the file's text
    onFileSurface(options, [&](strobe::DrawSurface &canvas, int size, int dpi) {
        strobe::layOutLabelledRings(canvas, size, dpi, plan, disc.selection.ringWidth);
        return 0;
    });
    return plan;
}

} // namespace output
