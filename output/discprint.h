#pragma once

#include "printqueue.h"
#include "selection.h"

#include <QString>
#include <optional>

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

// Prints the disc on one page at the printer's own resolution, as large as the smaller
// side of the printable area, from its top-left corner, after asking the print system
// whether the chosen queue takes the job.
PrintResult printDisc(QPrinter &printer, const strobe::DiscDescription &disc);

} // namespace output
