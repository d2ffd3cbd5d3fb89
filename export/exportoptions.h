#pragma once

#include "exportrequest.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

// What the command line asks for instead of a disc.
enum class ExportAction { Help, Version };

// A bad option, value or file: one line naming the option, what was wrong and what is allowed.
struct UsageError
{
    QString message;
};

using ParsedCommandLine = std::variant<ExportRequest, ExportAction, UsageError>;

// The names of the exporter's options, in the order --help lists them.
QStringList exporterOptions();

// Reads the arguments (the program name first). `helpText` receives the usage text.
ParsedCommandLine parseCommandLine(const QStringList &arguments, QString *helpText);
