#include "vectorgrid.h"

#include "discgeometry.h"

#include <algorithm>
#include <cmath>

namespace output {

namespace {

// The font factor a layout at `dpi` gives the title: Trunc(dpi / 75).
int fontFactor(int dpi)
{
    return std::max(1, dpi / strobe::kFontDpiStep);
}

} // namespace

int VectorGrid::points(int filePoints) const
{
    // The same size on paper: filePoints x kTextDpi / fileDpi points.
    const double paper = double(filePoints) * strobe::kTextDpi / fileDpi;
    return std::max(1, static_cast<int>(std::lround(paper / pointScale)));
}

VectorGrid vectorGrid(const DiscFileOptions &options)
{
    VectorGrid grid;
    grid.fileDpi = options.dpi;
    const double inches = options.diameterMm > 0 ? options.diameterMm / strobe::kMillimetresPerInch
                                                 : double(options.size) / options.dpi;
    grid.size = static_cast<int>(std::lround(inches * grid.dpi));
    grid.lineWidth = double(grid.dpi) / options.dpi;
    // The file's text, as its bitmap draws it: the layout's points times the font factor of
    // the file's resolution, each kTextDpi / dpi points on paper. The grid's layout multiplies
    // by its own, larger factor instead.
    grid.pointScale =
        double(strobe::kTextDpi) / options.dpi * fontFactor(options.dpi) / fontFactor(grid.dpi);
    return grid;
}

} // namespace output
