#pragma once

#include "discfile.h"
#include "selection.h"

#include <QString>
#include <QStringList>
#include <variant>

// One disc to write, as the command line asks for it.
struct ExportRequest
{
    strobe::Selection selection{strobe::Rpm45, 50, false};
    double customRpm = 0; // for the custom types: the speed the entry gave
    QString title;        // with its lamp, as the window would show it
    QString file;         // empty when only --info is asked for
    bool info = false;    // describe the disc on standard output
    output::DiscFileOptions options;

    strobe::DiscDescription disc() const { return {selection, customRpm, title}; }
};

// What the command line asks for instead of a disc.
enum class ExportAction { Help, Version };

// A bad option, value or file: one line naming the option, what was wrong and what is allowed.
struct UsageError
{
    QString message;
};

using ParsedCommandLine = std::variant<ExportRequest, ExportAction, UsageError>;

// Reads the arguments (the program name first). `helpText` receives the usage text.
ParsedCommandLine parseCommandLine(const QStringList &arguments, QString *helpText);
