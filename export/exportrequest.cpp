/*
 * Converts between disc diameter and pixel count at a given resolution, and passes a finished
 * request to the disc writer.
 */
#include "exportrequest.h"

namespace {
constexpr double kMillimetresPerInch = 25.4;
} // namespace

std::optional<int> pixelsForDiameter(double mm, int dpi)
{
    const long double pixels = mm / kMillimetresPerInch * dpi;
    // Tested before the cast, which is undefined for NaN or huge values; a fraction above the
    // maximum truncates to it.
    if (pixels >= kMinExportSize && pixels < kMaxExportSize + 1)
        return static_cast<int>(pixels);
    return std::nullopt;
}

double diameterForPixels(int pixels, int dpi)
{
    return pixels * kMillimetresPerInch / dpi;
}

bool writeExport(const ExportRequest &request, QString *error)
{
    return output::writeDiscFile(request.file, request.disc(), error, request.options);
}
