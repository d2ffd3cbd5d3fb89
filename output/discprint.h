#pragma once

#include "selection.h"

#include <QString>

class QPrinter;

namespace output {

// Prints the disc on one page at the printer's own resolution, as large as the smaller
// side of the printable area, from its top-left corner. On failure returns false and sets
// `error` to a message for the user.
bool printDisc(QPrinter &printer, const strobe::DiscDescription &disc, QString *error);

} // namespace output
