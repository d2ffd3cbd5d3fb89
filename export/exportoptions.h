#pragma once

#include "exportrequest.h"
#include "refusal.h"

#include <QString>
#include <QStringList>
#include <variant>

// The exporter's command line.
namespace exporter {

// The simulator's frames: speed error in percent, moments in seconds and their count, a
// strobe's pulse in ms, the largest frame in pixels.
inline constexpr double kMaxSimulatedError = 5;
inline constexpr double kMaxSeconds = 1e6;
inline constexpr int kMaxFrames = 1000;
inline constexpr double kMinFlashMs = 0.001;
inline constexpr double kMaxFlashMs = 1000;
inline constexpr int kMaxSimulatedSize = 4096;

// What the command line asks for instead of a disc.
enum class ExportAction { Help, Version };

// A disc to write or describe, or an action; a bad option, value or file is refused, naming
// the option (or FILE) and saying what was wrong and what is allowed.
using Command = std::variant<output::ExportRequest, ExportAction>;
using ParsedCommandLine = strobe::Result<Command>;

// A refusal as one line of the report: "--hz: \"55\" is not a mains frequency; use 50 or 60".
QString usageLine(const strobe::Refusal &refusal);

// The names of the exporter's options, in the order --help lists them.
QStringList exporterOptions();

// Reads the arguments (the program name first). `helpText` receives the usage text.
ParsedCommandLine parseCommandLine(const QStringList &arguments, QString *helpText);

} // namespace exporter
