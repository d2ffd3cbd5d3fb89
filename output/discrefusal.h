#pragma once

#include "discfile.h"
#include "refusal.h"
#include "selection.h"

#include <QString>
#include <optional>

namespace output {

// What cannot be drawn at all: a ring its lamp cannot show, or speed-check rings that do not
// fit. The writer refuses it in every format.
strobe::Outcome drawingRefusal(const strobe::DiscDescription &disc, const DiscFileOptions &options);

// A refusal names the exporter's option it is about ("size", "check"; empty when it is the
// disc's rings under their lamp).

// The one refusal of a requested disc, for the exporter and the Export dialog alike: what
// drawingRefusal refuses, then a disc too small for its resolution (its rings would cover the
// spindle circle or the text). Nothing when the disc can be written as asked.
strobe::Outcome discRefusal(const strobe::DiscDescription &disc, const DiscFileOptions &options);

} // namespace output
