// ringlume-export: writes one stroboscope disc to a file, without a window.
#include "discinfo.h"
#include "discsize.h"
#include "exportoptions.h"

#include <QGuiApplication>
#include <cstdio>

namespace {

enum ExitCode { Success = 0, WriteFailed = 1, BadUsage = 2 };

void printLine(std::FILE *stream, const QString &text)
{
    std::fprintf(stream, "%s\n", qPrintable(text));
}

// Errors are the program's own one-line reports; Qt's remark that a session has no
// runtime folder (as under root or cron) is no concern of a program that writes one file.
QtMessageHandler standardHandler = nullptr;

void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths:")))
        return;
    if (standardHandler)
        standardHandler(type, context, message);
    else
        printLine(stderr, message);
}

} // namespace

int main(int argc, char *argv[])
{
    standardHandler = qInstallMessageHandler(quietHandler);
    // Drawing text needs a GUI application, but never a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("ringlume-export"));
    QGuiApplication::setApplicationVersion(QStringLiteral(RINGLUME_VERSION));

    QString help;
    const ParsedCommandLine parsed = parseCommandLine(QGuiApplication::arguments(), &help);
    if (const auto *error = std::get_if<UsageError>(&parsed)) {
        printLine(stderr, QStringLiteral("ringlume-export: ") + error->message);
        return BadUsage;
    }
    if (const auto *action = std::get_if<ExportAction>(&parsed)) {
        if (*action == ExportAction::Help)
            std::fputs(qPrintable(help), stdout);
        else
            printLine(stdout, QStringLiteral("ringlume-export ") + RINGLUME_VERSION);
        return Success;
    }

    const auto &request = std::get<ExportRequest>(parsed);
    if (request.info)
        printLine(stdout, QString::fromUtf8(discInfo(
                              request.disc(), strobe::diameterForPixels(request.options.size,
                                                                        request.options.dpi))));
    if (request.file.isEmpty())
        return Success;
    QString error;
    if (!output::writeDiscFile(request.file, request.disc(), &error, request.options)) {
        printLine(stderr, QStringLiteral("ringlume-export: ") + error);
        return WriteFailed;
    }
    return Success;
}
