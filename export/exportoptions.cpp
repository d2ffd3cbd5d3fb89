#include "exportoptions.h"

#include "checkrings.h"
#include "customentry.h"
#include "discsize.h"
#include "drift.h"
#include "filelayout.h"
#include "lamp.h"
#include "parsers.h"
#include "ringplan.h"
#include "strobedisc.h"
#include "titles.h"

#include <QCommandLineParser>
#include <algorithm>
#include <cmath>

namespace {

// The simulator's frames: speed error in percent, moments, their count, a strobe's pulse.
constexpr double kMaxSimulatedError = 5;
constexpr double kMaxSeconds = 1e6;
constexpr int kMaxFrames = 10000;
constexpr double kMinFlashMs = 0.001;
constexpr double kMaxFlashMs = 1000;
constexpr int kMaxSimulatedSize = 4096;

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The strobe type by its list text or its index.
std::variant<int, UsageError> strobeType(const QString &value)
{
    const QStringList texts = strobe::strobeTypeTexts();
    bool isNumber = false;
    const int index = value.toInt(&isNumber);
    if (isNumber && index >= 0 && index < texts.size())
        return index;
    for (int i = 0; i < texts.size(); ++i)
        if (texts[i].compare(value, Qt::CaseInsensitive) == 0)
            return i;
    QStringList choices;
    for (const QString &text : texts)
        choices.append(quoted(text));
    return UsageError{QStringLiteral("--type: unknown strobe type %1; use 0 to %2 or one of %3")
                          .arg(quoted(value))
                          .arg(texts.size() - 1)
                          .arg(choices.join(QStringLiteral(", ")))};
}

std::variant<int, UsageError> boundedInt(const QString &option, const QString &value, int min,
                                         int max)
{
    bool ok = false;
    const int number = value.toInt(&ok);
    if (ok && number >= min && number <= max)
        return number;
    return UsageError{QStringLiteral("--%1: %2 is not a whole number from %3 to %4")
                          .arg(option, quoted(value))
                          .arg(min)
                          .arg(max)};
}

// --lamp: "mains", "led" or a flash rate.
std::variant<strobe::Lamp, UsageError> lampFor(const QString &value)
{
    if (value.compare(QLatin1String("mains"), Qt::CaseInsensitive) == 0)
        return strobe::Lamp{};
    if (value.compare(QLatin1String("led"), Qt::CaseInsensitive) == 0)
        return strobe::Lamp{strobe::LampKind::Led, 0};
    if (const std::optional<double> rate = strobe::parseFlashRate(value))
        return strobe::Lamp{strobe::LampKind::FixedRate, *rate};
    return UsageError{QStringLiteral("--lamp: %1 is not a lamp; use mains, led or a rate of "
                                     "%2 to %3 flashes a second")
                          .arg(quoted(value))
                          .arg(strobe::kMinFlashRate)
                          .arg(strobe::kMaxFlashRate)};
}

// --diameter: millimetres, or inches with the unit, giving a side in pixels that --size
// would accept at this dpi.
std::variant<int, UsageError> sideForDiameter(const QString &value, int dpi)
{
    const std::optional<double> millimetres = strobe::parseDiameter(value);
    if (millimetres && *millimetres > 0)
        if (const std::optional<int> pixels = pixelsForDiameter(*millimetres, dpi))
            return *pixels;
    // The range in whole thousandths of a millimetre that give an accepted side.
    const double lowest = std::ceil(diameterForPixels(output::kMinExportSize, dpi) * 1000) / 1000;
    const double highest = std::floor(diameterForPixels(output::kMaxExportSize, dpi) * 1000) / 1000;
    return UsageError{
        QStringLiteral("--diameter: %1 is not a diameter from %2 to %3 mm at %4 dpi "
                       "(%5 to %6 pixels)")
            .arg(quoted(value), QString::number(lowest, 'g', 12), QString::number(highest, 'g', 12))
            .arg(dpi)
            .arg(output::kMinExportSize)
            .arg(output::kMaxExportSize)};
}

// A real number by the rules of a typed speed, from `min` to `max`.
std::variant<double, UsageError> boundedReal(const QString &option, const QString &value,
                                             double min, double max, const QString &what)
{
    const std::optional<double> number = strobe::parseReal(value);
    if (number && *number >= min && *number <= max)
        return *number;
    return UsageError{QStringLiteral("--%1: %2 is not %3 from %4 to %5")
                          .arg(option, quoted(value), what, QString::number(min, 'g', 12),
                               QString::number(max, 'g', 12))};
}

// --simulate, --at and --flash.
std::variant<SimulateRequest, UsageError> simulation(const QString &error, const QString &at,
                                                     const std::optional<QString> &flash)
{
    SimulateRequest simulate;
    const auto percent = boundedReal("simulate", error, -kMaxSimulatedError, kMaxSimulatedError,
                                     QStringLiteral("a speed error in percent"));
    if (const auto *bad = std::get_if<UsageError>(&percent))
        return *bad;
    simulate.speedError = std::get<double>(percent);
    const QStringList moments = at.split(QLatin1Char(','));
    if (moments.size() > kMaxFrames)
        return UsageError{QStringLiteral("--at: at most %1 moments").arg(kMaxFrames)};
    for (const QString &moment : moments) {
        const auto seconds =
            boundedReal("at", moment, 0, kMaxSeconds, QStringLiteral("a time in seconds"));
        if (const auto *bad = std::get_if<UsageError>(&seconds))
            return *bad;
        simulate.seconds.append(std::get<double>(seconds));
    }
    if (flash) {
        const auto ms =
            boundedReal("flash", *flash, kMinFlashMs, kMaxFlashMs, QStringLiteral("a pulse in ms"));
        if (const auto *bad = std::get_if<UsageError>(&ms))
            return *bad;
        simulate.flashMs = std::get<double>(ms);
    }
    return simulate;
}

} // namespace

ParsedCommandLine parseCommandLine(const QStringList &arguments, QString *helpText)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes a stroboscope disc for checking a turntable's speed to FILE; "
                       "the extension picks the format (.bmp, .png, .pdf, .svg, ...)."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption type(
        "type",
        QStringLiteral("Strobe type, by its list text or index 0 to 6 (default \"45 rpm\")."),
        "TYPE", "45 rpm");
    const QCommandLineOption hz("hz", "Mains frequency, 50 or 60 (default 50).", "HZ", "50");
    const QCommandLineOption dual("dual", "Dual rings where no whole band count is exact.");
    const QCommandLineOption rpm("rpm", "Speed for --type \"Custom rpm\" (default 33.33333).",
                                 "TEXT");
    const QCommandLineOption bands(
        "bands", "Band count for --type \"Custom no of bands\" (default 180, 216 on 60 Hz).",
        "TEXT");
    const QCommandLineOption size("size", "Side of the disc in pixels, 64 to 16384 (default 4096).",
                                  "PIXELS", QString::number(output::kFileSize));
    const QCommandLineOption dpi("dpi", "Resolution it is drawn for, 75 to 4800 (default 600).",
                                 "DPI", QString::number(output::kFileDpi));
    const QCommandLineOption diameter(
        "diameter",
        "Diameter of the disc in millimetres, or in inches with the unit written (7in), instead "
        "of --size: pixels = MM / 25.4 x dpi.",
        "MM");
    const QCommandLineOption lamp(
        "lamp",
        "The light it is watched under: mains (2 flashes per cycle, the default), led (1 flash "
        "per cycle) or a strobe's rate, 1 to 10000 flashes a second.",
        "LAMP", "mains");
    const QCommandLineOption fine(
        "fine", "Exact fine rings (for short-flash lamps) where a ring would be inexact.");
    const QCommandLineOption info(
        "info", "Describe the disc as one JSON object on standard output; FILE may be left out.");
    const QCommandLineOption check(
        "check",
        "Speed-check rings instead of the speed's own: one per deviation in LIST, percent from "
        "-10 to +10 separated by commas, each ring labelled and standing still at the speed "
        "that far off.",
        "LIST");
    const QCommandLineOption drift(
        "drift",
        "Bands that passed a mark over the seconds it took, as BANDS/SECONDS (negative BANDS: "
        "against the rotation): prints the platter's real speed, its error in percent and in "
        "cents; FILE may be left out.",
        "BANDS/SECONDS");
    const QCommandLineOption ring("ring",
                                  "The ring watched for --drift, 1 for the outermost "
                                  "(default 1).",
                                  "N", "1");
    const QCommandLineOption simulate(
        "simulate",
        "Write the strobe simulator's frame instead of the disc: the disc turning at the first "
        "ring's speed off by PERCENT (-5 to 5), under the lamp, as the eye sees it; raster "
        "files only, at most 4096 pixels.",
        "PERCENT");
    const QCommandLineOption at(
        "at",
        "With --simulate: the frame after SECONDS; a list (0,0.5,1) writes one file each, "
        "numbered before the extension (frame-1.png, frame-2.png, ...).",
        "SECONDS");
    const QCommandLineOption flash(
        "flash", "With --simulate and --lamp RATE: the strobe's pulse in ms (default 0.5).", "MS");
    const QCommandLineOption guides(
        "guides", "Cutting and centring guides: a centre cross, the 7.24 mm and 38.2 mm hole "
                  "circles, a cutting rim 0.3 mm wide and scale rulers in the top corners.");
    const QCommandLineOption legend(
        "legend", "A line of small text under the centre: the lamp and each ring's bands and "
                  "speed.");
    parser.addOptions({type, hz, dual, rpm, bands, size, diameter, dpi, lamp, fine, check, info,
                       drift, ring, simulate, at, flash, guides, legend});
    parser.addPositionalArgument("FILE", "The file to write.");
    // "-xyz" is one unknown option, named as typed, not three.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    *helpText = parser.helpText() + QStringLiteral(R"(
Examples:
  ringlume-export disc.bmp                                  the window's start-up disc
  ringlume-export --type "33.3 and 45 rpm" --hz 60 --dual both.pdf
  ringlume-export --type 5 --rpm 78 --size 2400 --dpi 300 78rpm.svg
  ringlume-export --type "Custom no of bands" --bands '$B4' 180-bands.png
  ringlume-export --diameter 300 --dpi 600 lp.png           a 12-inch disc
  ringlume-export --diameter 7in --guides --legend single.pdf   to cut out and punch
  ringlume-export --lamp led --hz 60 led.png                an LED lamp on 60 Hz mains
  ringlume-export --lamp 300 --fine quartz.pdf              a 300 flashes/s strobe
  ringlume-export --fine --info                             describe the disc, write no file
  ringlume-export --check -1,-0.5,0,0.5,1 check.pdf         five rings from 1 % slow to 1 % fast
  ringlume-export --dual --drift -3/12 --ring 1             133 bands drifting 3 in 12 s against
  ringlume-export --dual --simulate 0.5 --at 0,1,2 frame.png
                         the dual rings on a platter 0.5 % fast, after 0, 1 and 2 seconds
)");

    if (!parser.parse(arguments))
        return UsageError{parser.errorText() +
                          QStringLiteral(" See ringlume-export --help for the options.")};
    if (parser.isSet(helpOption))
        return ExportAction::Help;
    if (parser.isSet(versionOption))
        return ExportAction::Version;

    ExportRequest request;
    const auto chosen = strobeType(parser.value(type));
    if (const auto *error = std::get_if<UsageError>(&chosen))
        return *error;
    request.selection.type = std::get<int>(chosen);

    const QString mains = parser.value(hz);
    if (!strobe::mainsFrequencies().contains(mains.toInt()) ||
        mains != QString::number(mains.toInt()))
        return UsageError{
            QStringLiteral("--hz: %1 is not a mains frequency; use 50 or 60").arg(quoted(mains))};
    request.selection.mainsHz = mains.toInt();
    request.selection.dualRing = parser.isSet(dual);
    request.selection.fineRings = parser.isSet(fine);
    const auto light = lampFor(parser.value(lamp));
    if (const auto *error = std::get_if<UsageError>(&light))
        return *error;
    request.selection.lamp = std::get<strobe::Lamp>(light);

    const auto resolution =
        boundedInt("dpi", parser.value(dpi), output::kMinExportDpi, output::kMaxExportDpi);
    if (const auto *error = std::get_if<UsageError>(&resolution))
        return *error;
    request.options.dpi = std::get<int>(resolution);
    if (parser.isSet(size) && parser.isSet(diameter))
        return UsageError{QStringLiteral("--diameter: give either --size or --diameter")};
    const auto side = parser.isSet(diameter)
                          ? sideForDiameter(parser.value(diameter), request.options.dpi)
                          : boundedInt("size", parser.value(size), output::kMinExportSize,
                                       output::kMaxExportSize);
    if (const auto *error = std::get_if<UsageError>(&side))
        return *error;
    request.options.size = std::get<int>(side);
    request.options.extras = {parser.isSet(guides), parser.isSet(legend)};

    // The custom types take the text their dialog would have received.
    const int f = request.selection.mainsHz;
    const int kind = request.selection.type;
    const QString customName = strobe::strobeTypeTexts().value(kind);
    if (parser.isSet(rpm) && kind != strobe::CustomRpm)
        return UsageError{QStringLiteral("--rpm: only for --type \"Custom rpm\" (5)")};
    if (parser.isSet(bands) && kind != strobe::CustomBands)
        return UsageError{QStringLiteral("--bands: only for --type \"Custom no of bands\" (6)")};
    QString title = customName;
    if (kind == strobe::CustomRpm || kind == strobe::CustomBands) {
        const bool bySpeed = kind == strobe::CustomRpm;
        const QCommandLineOption &option = bySpeed ? rpm : bands;
        const strobe::Lamp &light = request.selection.lamp;
        const QString text =
            parser.isSet(option) ? parser.value(option) : strobe::defaultCustomText(kind, f, light);
        const strobe::CustomResult result = strobe::customEntry(kind, text, f, light);
        if (const auto *rejection = std::get_if<strobe::Rejection>(&result))
            return UsageError{QStringLiteral("--%1: %2 is refused: %3")
                                  .arg(bySpeed ? "rpm" : "bands", quoted(text),
                                       strobe::rejectionText(*rejection, light))};
        const auto &custom = std::get<strobe::CustomDisc>(result);
        request.customRpm = custom.rpm;
        title = custom.title;
    }
    if (parser.isSet(check)) {
        if (!strobe::offersCheckRings(kind))
            return UsageError{QStringLiteral("--check: \"%1\" has two speeds; speed-check rings "
                                             "are for a disc of one")
                                  .arg(customName)};
        const auto list = strobe::parseCheckList(parser.value(check));
        if (const auto *why = std::get_if<QString>(&list))
            return UsageError{
                QStringLiteral("--check: %1; use %2").arg(*why, strobe::checkListHint().toLower())};
        request.selection.checkRings = std::get<std::vector<double>>(list);
    }
    request.title = strobe::withLamp(title, request.selection);
    // Only discs that can be written are described, read or written.
    if (const std::optional<output::DiscRefusal> refusal =
            output::discRefusal(request.disc(), request.options))
        return UsageError{refusal->line()};

    if (parser.isSet(ring) && !parser.isSet(drift))
        return UsageError{QStringLiteral("--ring: only with --drift")};
    if (parser.isSet(drift)) {
        request.drift = strobe::parseDrift(parser.value(drift));
        if (!request.drift)
            return UsageError{QStringLiteral("--drift: %1 is not BANDS/SECONDS; give the bands "
                                             "that passed and the seconds (above 0) they took, "
                                             "as -3/12 for 3 bands against the rotation in 12 s")
                                  .arg(quoted(parser.value(drift)))};
        const strobe::DiscPlan plan = strobe::planDisc(request.selection, request.customRpm);
        const auto watched = boundedInt("ring", parser.value(ring), 1, int(plan.rings.size()));
        if (const auto *error = std::get_if<UsageError>(&watched))
            return *error;
        request.driftRing = std::get<int>(watched);
        const strobe::RingPlan &seen = plan.rings[std::size_t(request.driftRing - 1)];
        if (!strobe::readDrift(seen, *request.drift))
            return UsageError{
                QStringLiteral("--drift: %1 would mean a platter standing still or "
                               "turning backwards: ring %2 drifts less than %3 "
                               "bands a second against the rotation")
                    .arg(quoted(parser.value(drift)))
                    .arg(request.driftRing)
                    .arg(QString::number(std::max(1, seen.pitches) * seen.flashes, 'g', 12))};
    }

    request.info = parser.isSet(info);
    const QStringList files = parser.positionalArguments();
    if ((request.info || request.drift) && files.isEmpty() && !parser.isSet(simulate))
        return request;
    if (files.size() != 1)
        return UsageError{files.isEmpty()
                              ? QStringLiteral("FILE: missing; name the file to write")
                              : QStringLiteral("FILE: one file only, not %1").arg(files.size())};
    request.file = files.first();
    const std::optional<output::FileKind> fileKind = output::fileKindFor(request.file);
    if (!fileKind)
        return UsageError{QStringLiteral("FILE: cannot write %1; use one of %2")
                              .arg(quoted(request.file), output::writableExtensions())};

    if (!parser.isSet(simulate)) {
        for (const QCommandLineOption *option : {&at, &flash})
            if (parser.isSet(*option))
                return UsageError{
                    QStringLiteral("--%1: only with --simulate").arg(option->names().constFirst())};
        return request;
    }
    if (!parser.isSet(at))
        return UsageError{QStringLiteral("--simulate: say when with --at SECONDS")};
    if (parser.isSet(flash) && request.selection.lamp.kind != strobe::LampKind::FixedRate)
        return UsageError{QStringLiteral("--flash: only for a strobe, --lamp RATE")};
    if (fileKind->format == output::FileFormat::Pdf || fileKind->format == output::FileFormat::Svg)
        return UsageError{QStringLiteral("--simulate: frames are images; use .png, .bmp or "
                                         "another raster extension, not %1")
                              .arg(quoted(request.file))};
    if (request.options.size > kMaxSimulatedSize)
        return UsageError{QStringLiteral("--simulate: frames are at most %1 pixels; use --size "
                                         "%1 or less")
                              .arg(kMaxSimulatedSize)};
    const auto frames =
        simulation(parser.value(simulate), parser.value(at),
                   parser.isSet(flash) ? std::optional(parser.value(flash)) : std::nullopt);
    if (const auto *bad = std::get_if<UsageError>(&frames))
        return *bad;
    request.simulate = std::get<SimulateRequest>(frames);
    return request;
}
