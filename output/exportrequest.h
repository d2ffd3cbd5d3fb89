#pragma once

#include "discfile.h"
#include "discrefusal.h"
#include "selection.h"

#include <QList>
#include <QPageSize>
#include <QString>
#include <optional>

namespace output {

// Frames of the strobe simulator to write instead of the disc itself.
struct SimulateRequest
{
    double speedError = 0; // the platter's, in percent
    QList<double> seconds; // the moments, one frame each
    double flashMs = 0.5;  // a fixed-rate strobe's pulse
};

// One disc to write to a file: what the command-line exporter and the window's Export
// dialog both hand to writeExport.
struct ExportRequest
{
    strobe::Selection selection{strobe::Rpm45, 50, false};
    double customRpm = 0; // for the custom types: the speed the entry gave
    QString title;        // with its lamp, as the window would show it
    QString file;         // empty when only --info is asked for
    bool info = false;    // describe the disc on standard output
    // Bands a second a ring is seen drifting (negative against the rotation), and the ring,
    // 1 for the outermost: the platter's speed is worked out from them.
    std::optional<double> drift;
    int driftRing = 1;
    output::DiscFileOptions options;
    std::optional<SimulateRequest> simulate; // the exporter's --simulate
    // The exporter's --tile: a PDF of sheets of this paper, the disc on two or four when it
    // does not fit one.
    std::optional<QPageSize::PageSizeId> tilePaper;

    strobe::DiscDescription disc() const { return {selection, customRpm, title}; }
};

// The side in pixels of a disc `mm` millimetres across drawn for `dpi`, rounded; nothing
// when that is not a size from kMinExportSize to kMaxExportSize.
std::optional<int> exportSideForDiameter(double mm, int dpi);
// The diameter in millimetres of a disc `pixels` across drawn for `dpi`.
double diameterForPixels(int pixels, int dpi);

// Draws the requested disc and writes it to its file, or says why it could not: a message
// naming the file and the reason. A disc that drawingRefusal refuses is not written.
strobe::Outcome writeExport(const ExportRequest &request);

} // namespace output
