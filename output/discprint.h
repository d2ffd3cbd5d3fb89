#pragma once

#include "pagelayout.h"
#include "printqueue.h"
#include "selection.h"
#include "tiles.h"

#include <QString>
#include <optional>

class QPainter;
class QPrinter;

namespace output {

// How a print went, with the text to show the user: an error leaves nothing printed, a
// warning means the page was sent but will not come out yet.
struct PrintResult
{
    enum class Kind { Done, Warning, Error };
    Kind kind = Kind::Done;
    QString text;
};

// What the state of the queue `name` means for a page about to be sent to it: an error when
// the queue refuses jobs, a warning when it holds them, done otherwise.
PrintResult judgeQueue(const QString &name, const QueueState &state);

// Where the disc goes on the printer's page: filling it from the top-left corner, or at its
// true size in the middle; a true size that does not fit is refused with the message saying
// so.
strobe::Result<DiscPlacement> placeDisc(const QPrinter &printer, const PrintOptions &options);

// placeDisc for this disc, or why it cannot be printed there: besides a true size that does
// not fit, speed-check rings that do not fit or a disc too small to hold its spindle circle
// and its text inside the rings (naming the smallest diameter that does). Print and the print
// preview both ask this.
strobe::Result<DiscPlacement> placeDisc(const QPrinter &printer,
                                        const strobe::DiscDescription &disc,
                                        const PrintOptions &options);

// What a print puts on paper: one page with the disc where it goes, the pieces of a disc too
// large for one sheet when the options ask for them; or refused with the message saying why
// nothing.
using PrintLayout = strobe::Result<std::variant<DiscPlacement, TilePlan>>;
PrintLayout layOutPrint(const QPrinter &printer, const strobe::DiscDescription &disc,
                        const PrintOptions &options);

// Draws what `layout` puts on the printer's pages with `painter`, active on it; a refusal
// draws nothing. Print and the print preview both draw this.
void drawPrint(QPainter &painter, QPrinter &printer, const PrintLayout &layout,
               const strobe::DiscDescription &disc, const PrintOptions &options);

// Draws the page with `painter`, active on the printer: the disc where `place` puts it and,
// with guides, the scale rulers in the margin. Print and the print preview both draw this.
void drawPage(QPainter &painter, const DiscPlacement &place, const strobe::DiscDescription &disc,
              const PrintOptions &options);

// Prints the disc on one page at the printer's own resolution, as `options` place it (by
// default as large as the smaller side of the printable area, from its top-left corner),
// after asking the print system whether the chosen queue takes the job.
PrintResult printDisc(QPrinter &printer, const strobe::DiscDescription &disc,
                      const PrintOptions &options = {});

} // namespace output
