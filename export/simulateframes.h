#pragma once

#include "exportoptions.h"

#include <QString>

// Writes the frames the strobe simulator shows of the request's disc, one file for each
// moment asked for. On failure returns false and sets `error` to a message naming the file
// and the reason; files already written stay.
bool writeSimulatedFrames(const ExportRequest &request, QString *error);

// The file of frame `index` (from 0) of `count`: the name itself for one frame, else the
// name with "-1", "-2", ... before its extension.
QString frameFileName(const QString &file, int index, int count);
