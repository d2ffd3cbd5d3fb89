// ringlume-export: writes one stroboscope disc to a file, without a window.
#include "discinfo.h"
#include "exportoptions.h"
#include "filelayout.h"
#include "headroom.h"
#include "identity.h"
#include "paintersurface.h"
#include "simulateframes.h"

#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <cmath>
#include <cstdio>
#include <new>

extern char **environ;

namespace {

enum ExitCode { Success = 0, WriteFailed = 1, BadUsage = 2 };

constexpr std::size_t kStartHeadroom = std::size_t(8) << 20;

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

// The exporter draws on the offscreen platform, whatever the desktop's settings say: the
// file then depends on the arguments alone, and a missing or odd display cannot stop it.
void isolateFromDesktopSettings()
{
    QList<QByteArray> names;
    for (char **entry = environ; *entry; ++entry) {
        const QByteArray variable(*entry);
        if (variable.startsWith("QT_"))
            names.append(variable.left(variable.indexOf('=')));
    }
    for (const QByteArray &name : names)
        qunsetenv(name.constData());
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

// An argument as the system spells it, with bytes that are not UTF-8 shown as \xNN.
QString spelled(const QByteArray &raw)
{
    QString text;
    const QString decoded = QString::fromUtf8(raw);
    if (decoded.toUtf8() == raw)
        return decoded;
    for (const char c : raw)
        text += uchar(c) < 0x80 ? QString(QLatin1Char(c))
                                : QStringLiteral("\\x%1").arg(uchar(c), 2, 16, QLatin1Char('0'));
    return text;
}

// Writes `text` to standard output; false when it did not all get there.
bool printed(const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    return std::fwrite(bytes.constData(), 1, bytes.size(), stdout) == size_t(bytes.size()) &&
           std::fflush(stdout) == 0;
}

int outputFailed()
{
    std::perror("ringlume-export: could not write to standard output");
    return WriteFailed;
}

int run(int argc, char *argv[])
{
    // Every argument is the user's: a name that is not UTF-8 would be written as another one.
    QStringList arguments{QStringLiteral("ringlume-export")};
    for (int i = 1; i < argc; ++i) {
        const QByteArray raw(argv[i]);
        const QString argument = QFile::decodeName(raw);
        if (QFile::encodeName(argument) != raw) {
            printLine(stderr, QStringLiteral("ringlume-export: \"%1\" is not valid UTF-8; "
                                             "Ringlume reads and writes names in UTF-8 only")
                                  .arg(spelled(raw)));
            return BadUsage;
        }
        arguments.append(argument);
    }

    // Qt's start and its font database (fontconfig's) crash on a failed allocation: prove
    // the room they take, about 2.5 MiB, free first.
    if (!output::addressSpaceFree(kStartHeadroom)) {
        std::fputs("ringlume-export: there is not enough memory to start\n", stderr);
        return WriteFailed;
    }
    // Qt gets a command line of its own, so that it takes no option meant for the parser.
    int qtArgc = 1;
    char qtName[] = "ringlume-export";
    char *qtArgv[] = {qtName, nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    QGuiApplication::setApplicationName(QStringLiteral("ringlume-export"));
    QGuiApplication::setApplicationVersion(QStringLiteral(RINGLUME_VERSION));
    // Fonts before anything else takes memory: fontconfig copes badly with a shortage.
    QFontMetrics(surface::discFont()).height();

    QString help;
    const exporter::ParsedCommandLine parsed = exporter::parseCommandLine(arguments, &help);
    if (!parsed) {
        printLine(stderr,
                  QStringLiteral("ringlume-export: ") + exporter::usageLine(parsed.error()));
        return BadUsage;
    }
    if (const auto *action = std::get_if<exporter::ExportAction>(&*parsed)) {
        const QString text = *action == exporter::ExportAction::Help
                                 ? help
                                 : QStringLiteral("ringlume-export %1\n").arg(RINGLUME_VERSION);
        if (!printed(text))
            return outputFailed();
        return Success;
    }

    const auto &request = std::get<output::ExportRequest>(*parsed);
    // The rings as the file draws them, for the description and the drift only.
    const strobe::DiscPlan plan = request.info || request.drift
                                      ? output::discFilePlan(request.disc(), request.options)
                                      : strobe::DiscPlan();
    std::optional<exporter::DriftInfo> drift;
    if (request.drift) {
        const strobe::RingPlan &watched = plan.rings.at(std::size_t(request.driftRing - 1));
        // The command line refuses a drift that does not read.
        drift = exporter::DriftInfo{request.driftRing, *request.drift,
                                    strobe::readDrift(watched, *request.drift).value()};
    }
    if (request.info) {
        // A vector file holds the diameter asked for; a bitmap, its side at its resolution.
        const double drawn =
            request.options.vector && request.options.diameterMm > 0
                ? request.options.diameterMm
                : output::diameterForPixels(request.options.size, request.options.dpi);
        const double diameter = std::round(drawn * 1000) / 1000;
        if (!printed(QString::fromUtf8(exporter::discInfo(request.disc(), plan, diameter, drift)) +
                     u'\n'))
            return outputFailed();
    } else if (drift && !printed(strobe::readingLine(drift->reading) + u'\n')) {
        return outputFailed();
    }
    if (request.file.isEmpty())
        return Success;
    if (const strobe::Outcome failed = request.simulate ? exporter::writeSimulatedFrames(request)
                                                        : output::writeExport(request)) {
        printLine(stderr, QStringLiteral("ringlume-export: ") + failed->words);
        return WriteFailed;
    }
    if (request.options.extras.legend &&
        !output::discFileLegendFits(request.disc(), request.options))
        printLine(stderr, QStringLiteral("ringlume-export: the legend was left out: on this disc "
                                         "its text would be smaller than %1 mm (capitals "
                                         "under 1 mm); a larger disc or fewer rings holds it")
                              .arg(strobe::kMinLegendFontMm));
    return Success;
}

} // namespace

int main(int argc, char *argv[])
{
    standardHandler = qInstallMessageHandler(quietHandler);
    isolateFromDesktopSettings();
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc &) {
        std::fputs("ringlume-export: there is not enough memory to make the disc\n", stderr);
        return WriteFailed;
    }
}
