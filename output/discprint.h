#pragma once

#include "selection.h"

#include <QString>

class QPrinter;
namespace strobe {
class StrobeDisc;
}

namespace output {

// Prints the disc on one page at the printer's own resolution, as large as the smaller
// side of the printable area, from its top-left corner. On failure returns false and sets
// `error` to a message for the user.
bool printDisc(QPrinter &printer, strobe::StrobeDisc &disc, const strobe::Selection &selection,
               QString *error);

} // namespace output
