#include "exportrequest.h"

#include "strobedisc.h"

namespace {
constexpr long double kMillimetresPerInch = 25.4L;
} // namespace

int pixelsForDiameter(double mm, int dpi)
{
    return static_cast<int>(mm / kMillimetresPerInch * dpi);
}

double diameterForPixels(int pixels, int dpi)
{
    return static_cast<double>(pixels * kMillimetresPerInch / dpi);
}

bool writeExport(const ExportRequest &request, QString *error)
{
    strobe::StrobeDisc disc;
    disc.sTitle = request.title;
    disc.fRpm = request.customRpm;
    return output::writeDiscFile(request.file, disc, request.selection, error, request.options);
}
