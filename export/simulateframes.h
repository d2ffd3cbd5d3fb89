#pragma once

#include "exportoptions.h"

#include <QString>

namespace exporter {

// Writes the frames the strobe simulator shows of the request's disc, one file for each
// moment asked for, each through the same checked, atomic save as the disc's own file.
// Every name is checked before any frame is drawn. A failure is refused for the file, in a
// message naming it and the reason and, for a set, the frames that were and were not
// written; the frames written stay, complete, and no old frame is damaged.
strobe::Outcome writeSimulatedFrames(const output::ExportRequest &request);

// The file of frame `index` (from 0) of `count`: the name itself for one frame, else the
// name with "-1", "-2", ... before its extension.
QString frameFileName(const QString &file, int index, int count);

} // namespace exporter
