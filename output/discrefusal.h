#pragma once

#include "discfile.h"
#include "selection.h"

#include <QString>
#include <optional>

namespace output {

// Why a disc cannot be written as asked, in the exporter's words: the option it is about
// ("size", "check"; empty when it is the disc's rings under their lamp) and the reason.
struct DiscRefusal
{
    QString option;
    QString words;

    // As the exporter reports it: "--size: 512 pixels at --dpi 600 is too small ...".
    QString line() const;
    // As a sentence in a message box: the words and a full stop.
    QString sentence() const { return words + u'.'; }
};

// What cannot be drawn at all: a ring its lamp cannot show, or speed-check rings that do not
// fit. The writer refuses it in every format.
std::optional<DiscRefusal> drawingRefusal(const strobe::DiscDescription &disc,
                                          const DiscFileOptions &options);

// The one refusal of a requested disc, for the exporter and the Export dialog alike: what
// drawingRefusal refuses, then a disc too small for its resolution (its rings would cover the
// spindle circle or the text). Nothing when the disc can be written as asked.
std::optional<DiscRefusal> discRefusal(const strobe::DiscDescription &disc,
                                       const DiscFileOptions &options);

} // namespace output
