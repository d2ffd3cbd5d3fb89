#pragma once
// The real ringlume-export, run as a script would, and its help and manual page.

#include "runtool.h"

#include <QString>
#include <QStringList>

QString exporterPath();
ProcessRun exporter(const QStringList &arguments, const ProcessStart &start = {});

// --help's text and the manual page's source (roff, each '-' written "\-").
QString exporterHelp();
QString exporterManual();

// Whether the manual page has an entry for --`option` (".BI \-\-option " or ".B \-\-option").
bool manualExplains(const QString &manual, const QString &option);

// Both --help and the manual page explain each of `options` (given without their "--") with
// an entry of its own; `inHelp` and `inManual` are further texts each must hold (the help
// compared with its lines run together). Call it last: a failed check ends the test.
void verifyExplained(const QStringList &options, const QStringList &inHelp = {},
                     const QStringList &inManual = {});
