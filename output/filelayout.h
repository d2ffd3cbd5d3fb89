#pragma once

#include "discfile.h"
#include "refusal.h"
#include "ringplan.h"
#include "selection.h"

#include <QString>

namespace output {

// The disc as a file of these options draws it, measured with the file's own font.

// Why the disc cannot be drawn on such a file (its labelled rings do not fit); nothing when
// it can.
strobe::Outcome discFileRefusal(const strobe::DiscDescription &disc,
                                const DiscFileOptions &options = {});
// Whether the file's legend line, asked for in `options`, is drawn: false when its text would
// be smaller than kMinLegendFontMm, and the file then has no legend.
bool discFileLegendFits(const strobe::DiscDescription &disc, const DiscFileOptions &options);
// The disc's rings as the file draws them: speed-check rings with the gaps of their labels.
strobe::DiscPlan discFilePlan(const strobe::DiscDescription &disc,
                              const DiscFileOptions &options = {});

} // namespace output
