#include "exportrequest.h"

#include "discsize.h"
#include "guides.h"

std::optional<int> pixelsForDiameter(double mm, int dpi)
{
    // The diameters taken are those of the sizes taken, kMinExportSize to kMaxExportSize
    // pixels, as the refusal says them; checked before the rounding, which a far larger
    // value would overflow.
    const long double pixels = mm / strobe::kMillimetresPerInch * dpi;
    if (pixels >= output::kMinExportSize && pixels <= output::kMaxExportSize)
        return strobe::pixelsForDiameter(mm, dpi);
    return std::nullopt;
}

double diameterForPixels(int pixels, int dpi)
{
    return pixels * strobe::kMillimetresPerInch / dpi;
}

bool writeExport(const ExportRequest &request, QString *error)
{
    if (request.tilePaper)
        return output::writeTiledDiscFile(request.file, request.disc(),
                                          QPageSize(*request.tilePaper), error, request.options);
    return output::writeDiscFile(request.file, request.disc(), error, request.options);
}
