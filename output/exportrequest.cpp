#include "exportrequest.h"

#include "discsize.h"
#include "guides.h"

namespace output {

std::optional<int> exportSideForDiameter(double mm, int dpi)
{
    // The diameters taken are those of the sizes taken, kMinExportSize to kMaxExportSize
    // pixels, as the refusal says them; checked before the rounding, which a far larger
    // value would overflow.
    const long double pixels = mm / strobe::kMillimetresPerInch * dpi;
    if (pixels >= kMinExportSize && pixels <= kMaxExportSize)
        return strobe::pixelsForDiameter(mm, dpi);
    return std::nullopt;
}

double diameterForPixels(int pixels, int dpi)
{
    return pixels * strobe::kMillimetresPerInch / dpi;
}

strobe::Outcome writeExport(const ExportRequest &request)
{
    if (request.tilePaper)
        return writeTiledDiscFile(request.file, request.disc(), QPageSize(*request.tilePaper),
                                  request.options);
    return writeDiscFile(request.file, request.disc(), request.options);
}

} // namespace output
