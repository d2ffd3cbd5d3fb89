#include "exportoptions.h"

#include "checkrings.h"
#include "customentry.h"
#include "discdrawing.h"
#include "discgeometry.h"
#include "discsession.h"
#include "discsize.h"
#include "drift.h"
#include "lamp.h"
#include "parsers.h"
#include "ringplan.h"
#include "titles.h"

#include <QCommandLineParser>
#include <algorithm>
#include <cmath>

namespace exporter {

namespace {

using strobe::Outcome;
using strobe::Refusal;
using strobe::Result;

// "8 to 500": a range as the help, the refusals and the manual write it.
QString range(double min, double max)
{
    return QStringLiteral("%1 to %2")
        .arg(QString::number(min, 'g', 12), QString::number(max, 'g', 12));
}

// "1/8 to 1/4 in": the band widths, as fractions of an inch.
QString ringWidthRange()
{
    return QStringLiteral("1/%1 to 1/%2 in")
        .arg(1 / strobe::kNarrowestRing)
        .arg(1 / strobe::kWidestRing);
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The strobe type by its list text or its index.
Result<int> strobeType(const QString &value)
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
    return Refusal{QStringLiteral("type"),
                   QStringLiteral("unknown strobe type %1; use 0 to %2 or one of %3")
                       .arg(quoted(value))
                       .arg(texts.size() - 1)
                       .arg(choices.join(QStringLiteral(", ")))};
}

Result<int> boundedInt(const QString &option, const QString &value, int min, int max)
{
    bool ok = false;
    const int number = value.toInt(&ok);
    if (ok && number >= min && number <= max)
        return number;
    return Refusal{
        option,
        QStringLiteral("%1 is not a whole number from %2").arg(quoted(value), range(min, max))};
}

// --lamp: "mains", "led" or a flash rate.
Result<strobe::Lamp> lampFor(const QString &value)
{
    if (value.compare(QLatin1String("mains"), Qt::CaseInsensitive) == 0)
        return strobe::Lamp{};
    if (value.compare(QLatin1String("led"), Qt::CaseInsensitive) == 0)
        return strobe::Lamp{strobe::LampKind::Led, 0};
    if (const std::optional<double> rate = strobe::parseFlashRate(value))
        return strobe::Lamp{strobe::LampKind::FixedRate, *rate};
    return Refusal{QStringLiteral("lamp"),
                   QStringLiteral("%1 is not a lamp; use mains, led or a rate of "
                                  "%2 flashes a second")
                       .arg(quoted(value), range(strobe::kMinFlashRate, strobe::kMaxFlashRate))};
}

// --diameter: millimetres, or inches with the unit, giving a side in pixels that --size
// would accept at this dpi.
Result<int> sideForDiameter(const QString &value, int dpi)
{
    const std::optional<double> millimetres = strobe::parseDiameter(value);
    if (millimetres && *millimetres > 0)
        if (const std::optional<int> pixels = output::exportSideForDiameter(*millimetres, dpi))
            return *pixels;
    // The range in whole thousandths of a millimetre that give an accepted side.
    const double lowest =
        std::ceil(output::diameterForPixels(output::kMinExportSize, dpi) * 1000) / 1000;
    const double highest =
        std::floor(output::diameterForPixels(output::kMaxExportSize, dpi) * 1000) / 1000;
    return Refusal{
        QStringLiteral("diameter"),
        QStringLiteral("%1 is not a diameter from %2 to %3 mm at %4 dpi "
                       "(%5 to %6 pixels)")
            .arg(quoted(value), QString::number(lowest, 'g', 12), QString::number(highest, 'g', 12))
            .arg(dpi)
            .arg(output::kMinExportSize)
            .arg(output::kMaxExportSize)};
}

// A real number by the rules of a typed speed, from `min` to `max`.
Result<double> boundedReal(const QString &option, const QString &value, double min, double max,
                           const QString &what)
{
    const std::optional<double> number = strobe::parseReal(value);
    if (number && *number >= min && *number <= max)
        return *number;
    return Refusal{
        option, QStringLiteral("%1 is not %2 from %3").arg(quoted(value), what, range(min, max))};
}

// What the options have said: the request they make, and the values that are read once
// the options they depend on are known.
struct Reading
{
    output::ExportRequest request;
    QString diameter;
    std::optional<QString> tile;
    std::optional<QString> rpm; // as typed: the custom entry has rules of its own
    std::optional<QString> bands;
    std::optional<QString> check;
    std::optional<QString> speeds;
    std::optional<QString> ringWidth;
    std::optional<QString> drift;
    QString ring;
    std::optional<QString> simulate;
    std::optional<QString> at;
    std::optional<QString> flash;
    // The disc's choices as they are read, made as the window makes them; the custom types
    // and the labelled rings once the options they depend on are known.
    strobe::DiscSession session;
    int type = strobe::Rpm45;
    bool lampTest = false;
};

// Reads one option's value into the reading; a usage error when the value is not one.
using Reader = Outcome (*)(const QString &value, Reading &reading);

// One option of the command line, as --help lists it.
struct OptionRow
{
    QString name;
    QString valueName; // empty for a switch
    QString help;
    QString defaultValue; // read when the option is not given; empty for none
    Reader read;
    bool asTyped = false; // blanks at its ends kept: the custom entry's own rule
};

// Keeps a reader's value or reports its error.
template<typename T, typename Store> Outcome keep(const Result<T> &read, Store store)
{
    if (!read)
        return read.error();
    store(*read);
    return std::nullopt;
}

// The disc's type, mains and lamp.
Outcome readType(const QString &value, Reading &reading)
{
    return keep(strobeType(value), [&](int type) { reading.type = type; });
}

Outcome readHz(const QString &value, Reading &reading)
{
    if (!strobe::mainsFrequencies().contains(value.toInt()) ||
        value != QString::number(value.toInt()))
        return Refusal{
            QStringLiteral("hz"),
            QStringLiteral("%1 is not a mains frequency; use 50 or 60").arg(quoted(value))};
    reading.session.chooseMains(value.toInt());
    return std::nullopt;
}

Outcome readLamp(const QString &value, Reading &reading)
{
    return keep(lampFor(value),
                [&](const strobe::Lamp &lamp) { reading.session.chooseLamp(lamp); });
}

Outcome readPattern(const QString &value, Reading &reading)
{
    if (value == QLatin1String("bars"))
        reading.session.choosePattern(strobe::Pattern::Bars);
    else if (value == QLatin1String("dots"))
        reading.session.choosePattern(strobe::Pattern::Dots);
    else
        return Refusal{QStringLiteral("pattern"),
                       QStringLiteral("%1 is not a pattern; use bars or dots").arg(quoted(value))};
    return std::nullopt;
}

// The file's size and resolution.
Outcome readSize(const QString &value, Reading &reading)
{
    return keep(boundedInt("size", value, output::kMinExportSize, output::kMaxExportSize),
                [&](int size) { reading.request.options.size = size; });
}

Outcome readDpi(const QString &value, Reading &reading)
{
    return keep(boundedInt("dpi", value, output::kMinExportDpi, output::kMaxExportDpi),
                [&](int dpi) { reading.request.options.dpi = dpi; });
}

// Options whose value is read later, once the options it depends on are known.
template<auto Field> Outcome later(const QString &value, Reading &reading)
{
    reading.*Field = value;
    return std::nullopt;
}

// A switch: on when given.
template<auto Flag> Outcome on(const QString &, Reading &reading)
{
    Flag(reading.request) = true;
    return std::nullopt;
}

Outcome readDual(const QString &, Reading &reading)
{
    reading.session.chooseDualRing(true);
    return std::nullopt;
}

Outcome readFine(const QString &, Reading &reading)
{
    reading.session.chooseFineRings(true);
    return std::nullopt;
}

Outcome readLampTest(const QString &, Reading &reading)
{
    reading.lampTest = true;
    return std::nullopt;
}

bool &infoOf(output::ExportRequest &request)
{
    return request.info;
}
bool &guidesOf(output::ExportRequest &request)
{
    return request.options.extras.guides;
}
bool &legendOf(output::ExportRequest &request)
{
    return request.options.extras.legend;
}

// Every option, in the order --help lists them.
const std::vector<OptionRow> &optionTable()
{
    static const std::vector<OptionRow> table{
        {"type", "TYPE",
         QStringLiteral("Strobe type, by its list text or index %1 (default \"45 rpm\").")
             .arg(range(0, double(strobe::kStrobeTypes.size() - 1))),
         "45 rpm", readType},
        {"hz", "HZ", "Mains frequency, 50 or 60 (default 50).", "50", readHz},
        {"dual", "", "Dual rings where no whole band count is exact.", "", readDual},
        {"rpm", "TEXT",
         QStringLiteral("Speed for --type \"Custom rpm\", %1 (default %2).")
             .arg(range(strobe::kMinCustomRpm, strobe::kMaxCustomRpm),
                  strobe::defaultCustomRpmText()),
         "", later<&Reading::rpm>, true},
        {"bands", "TEXT",
         QStringLiteral("Band count for --type \"Custom no of bands\", at most %1 (%2 under "
                        "another lamp; default %3, %4 on 60 Hz).")
             .arg(strobe::kMaxCustomBands)
             .arg(strobe::kMaxOtherLampBands)
             .arg(strobe::defaultCustomBandsText(50), strobe::defaultCustomBandsText(60)),
         "", later<&Reading::bands>, true},
        {"size", "PIXELS",
         QStringLiteral("Side of the disc in pixels, %1 (default %2).")
             .arg(range(output::kMinExportSize, output::kMaxExportSize))
             .arg(output::kFileSize),
         QString::number(output::kFileSize), readSize},
        {"diameter", "MM",
         "Diameter of the disc in millimetres, or in inches with the unit written (7in), "
         "instead of --size: pixels = MM / 25.4 x dpi.",
         "", later<&Reading::diameter>},
        {"tile", "PAPER",
         "With --diameter, a PDF of PAPER sheets (A4, Letter or A3) with the disc at its true "
         "size: on one sheet when it fits, else in two or four pieces that overlap by 20 mm, "
         "with a cut line, alignment marks and a label on each.",
         "", later<&Reading::tile>},
        {"dpi", "DPI",
         QStringLiteral("Resolution it is drawn for, %1 (default %2).")
             .arg(range(output::kMinExportDpi, output::kMaxExportDpi))
             .arg(output::kFileDpi),
         QString::number(output::kFileDpi), readDpi},
        {"lamp", "LAMP",
         QStringLiteral("The light it is watched under: mains (2 flashes per cycle, the "
                        "default), led (1 flash per cycle) or a strobe's rate, %1 flashes a "
                        "second.")
             .arg(range(strobe::kMinFlashRate, strobe::kMaxFlashRate)),
         "mains", readLamp},
        {"pattern", "PATTERN",
         "How the bands are drawn: bars (black wedges, the default) or dots (a round dot per "
         "band at its middle, as wide as the band there).",
         "bars", readPattern},
        {"fine", "", "Exact fine rings (for short-flash lamps) where a ring would be inexact.", "",
         readFine},
        {"check", "LIST",
         QStringLiteral("Speed-check rings instead of the speed's own: one per deviation in "
                        "LIST, percent from -%1 to +%1 separated by commas, each ring labelled "
                        "and standing still at the speed that far off.")
             .arg(strobe::kMaxCheckDeviation),
         "", later<&Reading::check>},
        {"speeds", "LIST",
         QStringLiteral("Several speeds on one disc instead of the type's own: one ring per "
                        "speed in LIST, rpm from %1 separated by commas (33.3333333,45,78.26), "
                        "each ring labelled with its speed and standing still at it under the "
                        "lamp.")
             .arg(range(strobe::kMinListRpm, strobe::kMaxListRpm)),
         "", later<&Reading::speeds>},
        {"lamp-test", "",
         "Lamp test rings instead of the type's own: for its speed one ring for each of 50, "
         "60, 100 and 120 flashes a second, each labelled with its rate and the lamps that "
         "flash at it; the ring that stands still names the lamp's rate.",
         "", readLampTest},
        {"ring-width", "MM",
         QStringLiteral("Width of the rings' bands in millimetres, or in inches with the unit "
                        "(0.125in), from %1 (the default): narrower rings let a disc hold "
                        "more.")
             .arg(ringWidthRange()),
         "", later<&Reading::ringWidth>},
        {"info", "",
         "Describe the disc as one JSON object on standard output; FILE may be left out.", "",
         on<infoOf>},
        {"drift", "BANDS/SECONDS",
         "Bands that passed a mark over the seconds it took, as BANDS/SECONDS (negative "
         "BANDS: against the rotation): prints the platter's real speed, its error in percent "
         "and in cents; FILE may be left out.",
         "", later<&Reading::drift>},
        {"ring", "N", "The ring watched for --drift, 1 for the outermost (default 1).", "1",
         later<&Reading::ring>},
        {"simulate", "PERCENT",
         QStringLiteral("Write the strobe simulator's frame instead of the disc: the disc "
                        "turning at the target speed (also with --dual) off by PERCENT (%1), "
                        "under the lamp, as the eye sees it; raster files only, at most %2 "
                        "pixels.")
             .arg(range(-kMaxSimulatedError, kMaxSimulatedError))
             .arg(kMaxSimulatedSize),
         "", later<&Reading::simulate>},
        {"at", "SECONDS",
         QStringLiteral("With --simulate: the frame after SECONDS (%1); a list (0,0.5,1) of at "
                        "most %2 writes one file each, numbered before the extension "
                        "(frame-1.png, frame-2.png, ...).")
             .arg(range(0, kMaxSeconds))
             .arg(kMaxFrames),
         "", later<&Reading::at>},
        {"flash", "MS",
         QStringLiteral("With --simulate and --lamp RATE: the strobe's pulse in ms, %1 "
                        "(default %2).")
             .arg(range(kMinFlashMs, kMaxFlashMs))
             .arg(output::SimulateRequest().flashMs),
         "", later<&Reading::flash>},
        {"guides", "",
         "Cutting and centring guides: a centre cross, the spindle hole's line (cut along its "
         "outer edge), the 38.2 mm hole circle, a cutting rim 0.3 mm wide, scale rulers in the "
         "top corners and one read downward in the bottom-left corner.",
         "", on<guidesOf>},
        {"legend", "",
         "A line of small text under the centre: the lamp and each ring's bands and speed.", "",
         on<legendOf>},
    };
    return table;
}

// --diameter instead of --size, at the dpi given.
Outcome readDiameter(const QCommandLineParser &parser, Reading &reading)
{
    if (!parser.isSet("diameter"))
        return std::nullopt;
    if (parser.isSet("size"))
        return Refusal{QStringLiteral("diameter"),
                       QStringLiteral("give either --size or --diameter")};
    return keep(sideForDiameter(reading.diameter, reading.request.options.dpi), [&](int side) {
        reading.request.options.size = side;
        // A vector file is drawn at the diameter itself, not at the side's rounding of it.
        reading.request.options.diameterMm = strobe::parseDiameter(reading.diameter).value_or(0);
    });
}

// --tile: the paper, for a disc given by its diameter, written as a PDF.
Outcome readTile(const QCommandLineParser &parser, Reading &reading)
{
    if (!reading.tile)
        return std::nullopt;
    struct Paper
    {
        const char *name;
        QPageSize::PageSizeId id;
    };
    static constexpr Paper papers[] = {
        {"A4", QPageSize::A4}, {"Letter", QPageSize::Letter}, {"A3", QPageSize::A3}};
    for (const Paper &paper : papers)
        if (reading.tile->compare(QLatin1String(paper.name), Qt::CaseInsensitive) == 0)
            reading.request.tilePaper = paper.id;
    if (!reading.request.tilePaper)
        return Refusal{
            QStringLiteral("tile"),
            QStringLiteral("%1 is not a paper; use A4, Letter or A3").arg(quoted(*reading.tile))};
    if (!parser.isSet("diameter"))
        return Refusal{QStringLiteral("tile"),
                       QStringLiteral("give the disc's true size with --diameter")};
    return std::nullopt;
}

// The custom types take the text their dialog would have received; labelled rings are read
// for the type, one list of them. The session then holds the disc asked for.
Outcome readChoices(Reading &reading)
{
    strobe::DiscSession &session = reading.session;
    const int kind = reading.type;
    if (reading.rpm && kind != strobe::CustomRpm)
        return Refusal{QStringLiteral("rpm"), QStringLiteral("only for --type \"Custom rpm\" (5)")};
    if (reading.bands && kind != strobe::CustomBands)
        return Refusal{QStringLiteral("bands"),
                       QStringLiteral("only for --type \"Custom no of bands\" (6)")};
    if (strobe::isCustom(kind)) {
        const std::optional<QString> &given =
            kind == strobe::CustomRpm ? reading.rpm : reading.bands;
        const QString text = given ? *given
                                   : strobe::defaultCustomText(kind, session.selection().mainsHz,
                                                               session.selection().lamp);
        if (const Outcome refusal = session.chooseCustom(kind, text))
            return Refusal{refusal->what,
                           QStringLiteral("%1 is refused: %2").arg(quoted(text), refusal->words)};
    } else {
        session.chooseType(kind);
    }
    if (reading.check) {
        if (Outcome refusal = session.offered(strobe::LabelledKind::Check))
            return refusal;
        const Result<std::vector<double>> list = strobe::parseCheckList(*reading.check);
        if (!list)
            return Refusal{list.error().what,
                           QStringLiteral("%1; use %2")
                               .arg(list.error().words, strobe::checkListHint().toLower())};
        session.chooseLabelledRings(strobe::CheckRings{*list});
    }
    // A second list would silently take the place of the first.
    if (reading.speeds) {
        if (reading.check)
            return Refusal{QStringLiteral("speeds"),
                           QStringLiteral("not with --check; give one list of rings")};
        const Result<std::vector<double>> list = strobe::parseSpeedList(*reading.speeds);
        if (!list)
            return Refusal{list.error().what,
                           QStringLiteral("%1; use %2")
                               .arg(list.error().words, strobe::speedListHint().toLower())};
        session.chooseLabelledRings(strobe::SpeedRings{*list});
    }
    if (reading.lampTest) {
        if (reading.check || reading.speeds)
            return Refusal{QStringLiteral("lamp-test"),
                           QStringLiteral("not with --check or --speeds; give one list of rings")};
        if (Outcome refusal = session.offered(strobe::LabelledKind::LampTest))
            return refusal;
        session.chooseLabelledRings(strobe::LampTestRings{});
    }
    if (reading.ringWidth) {
        const std::optional<double> mm = strobe::parseDiameter(*reading.ringWidth);
        const double inches = mm ? *mm / strobe::kMillimetresPerInch : 0;
        constexpr double kSlack = 1e-9; // "0.125in" read back through millimetres
        if (!(inches >= strobe::kNarrowestRing - kSlack && inches <= strobe::kWidestRing + kSlack))
            return Refusal{QStringLiteral("ring-width"),
                           QStringLiteral("%1 is not a width from %2 mm (%3)")
                               .arg(quoted(*reading.ringWidth),
                                    range(strobe::kNarrowestRing * strobe::kMillimetresPerInch,
                                          strobe::kWidestRing * strobe::kMillimetresPerInch),
                                    ringWidthRange())};
        session.chooseRingWidth(std::clamp(inches, strobe::kNarrowestRing, strobe::kWidestRing));
    }
    output::ExportRequest &request = reading.request;
    request.selection = session.selection();
    request.customRpm = session.disc().customRpm;
    request.title = session.disc().title;
    return std::nullopt;
}

// --drift and the ring it is watched on: a drift the ring can show, of a platter that turns.
Outcome readDrift(const QCommandLineParser &parser, Reading &reading)
{
    output::ExportRequest &request = reading.request;
    if (parser.isSet("ring") && !reading.drift)
        return Refusal{QStringLiteral("ring"), QStringLiteral("only with --drift")};
    if (!reading.drift)
        return std::nullopt;
    const QString typed = quoted(*reading.drift);
    request.drift = strobe::parseDrift(*reading.drift);
    if (!request.drift)
        return Refusal{QStringLiteral("drift"),
                       QStringLiteral("%1 is not BANDS/SECONDS; give the bands "
                                      "that passed and the seconds (above 0) they took, "
                                      "as -3/12 for 3 bands against the rotation in 12 s")
                           .arg(typed)};
    const strobe::DiscPlan plan = strobe::planDisc(request.selection, request.customRpm);
    if (const auto error = keep(boundedInt("ring", reading.ring, 1, int(plan.rings.size())),
                                [&](int ring) { request.driftRing = ring; }))
        return error;
    const strobe::RingPlan &seen = plan.rings[std::size_t(request.driftRing - 1)];
    if (!strobe::readDrift(seen, *request.drift))
        return Refusal{
            QStringLiteral("drift"),
            QStringLiteral("%1 would mean a platter standing still or "
                           "turning backwards: ring %2 drifts less than %3 "
                           "bands a second against the rotation")
                .arg(typed)
                .arg(request.driftRing)
                .arg(QString::number(std::max(1, seen.pitches) * seen.flashes, 'g', 12))};
    const double limit = strobe::visibleDriftLimit(seen);
    if (!(std::abs(*request.drift) <= limit))
        return Refusal{QStringLiteral("drift"),
                       QStringLiteral("%1 is faster than a drift can be seen: "
                                      "at %2 flashes a second ring %3 shows at most %4 bands "
                                      "a second either way")
                           .arg(typed, QString::number(seen.flashes, 'g', 12))
                           .arg(request.driftRing)
                           .arg(QString::number(limit, 'g', 12))};
    return std::nullopt;
}

// FILE, which --info and --drift may leave out; `done` when nothing more is to be read.
Outcome readFile(const QCommandLineParser &parser, Reading &reading, bool *done)
{
    output::ExportRequest &request = reading.request;
    const QStringList files = parser.positionalArguments();
    *done = (request.info || request.drift) && files.isEmpty() && !reading.simulate;
    if (*done)
        return std::nullopt;
    if (files.size() != 1)
        return Refusal{QStringLiteral("FILE"),
                       files.isEmpty() ? QStringLiteral("missing; name the file to write")
                                       : QStringLiteral("one file only, not %1").arg(files.size())};
    request.file = files.first();
    if (!output::fileKindFor(request.file))
        return Refusal{QStringLiteral("FILE"),
                       QStringLiteral("cannot write %1; use one of %2")
                           .arg(quoted(request.file), output::writableExtensions())};
    if (request.tilePaper && output::fileKindFor(request.file)->format != output::FileFormat::Pdf)
        return Refusal{QStringLiteral("tile"),
                       QStringLiteral("sheets are written as a PDF; name FILE .pdf, "
                                      "not %1")
                           .arg(quoted(request.file))};
    return std::nullopt;
}

// --simulate, --at and --flash: the frames instead of the disc.
Outcome readFrames(Reading &reading)
{
    output::ExportRequest &request = reading.request;
    if (!reading.simulate) {
        if (reading.at)
            return Refusal{QStringLiteral("at"), QStringLiteral("only with --simulate")};
        if (reading.flash)
            return Refusal{QStringLiteral("flash"), QStringLiteral("only with --simulate")};
        return std::nullopt;
    }
    if (!reading.at)
        return Refusal{QStringLiteral("simulate"), QStringLiteral("say when with --at SECONDS")};
    if (request.tilePaper)
        return Refusal{QStringLiteral("simulate"),
                       QStringLiteral("frames are images, not sheets; leave out "
                                      "--tile")};
    const strobe::Lamp &lamp = request.selection.lamp;
    if (reading.flash && lamp.kind != strobe::LampKind::FixedRate)
        return Refusal{QStringLiteral("flash"), QStringLiteral("only for a strobe, --lamp RATE")};
    const output::FileFormat format = output::fileKindFor(request.file)->format;
    if (format == output::FileFormat::Pdf || format == output::FileFormat::Svg)
        return Refusal{QStringLiteral("simulate"),
                       QStringLiteral("frames are images; use .png, .bmp or "
                                      "another raster extension, not %1")
                           .arg(quoted(request.file))};
    if (request.options.size > kMaxSimulatedSize)
        return Refusal{QStringLiteral("simulate"),
                       QStringLiteral("frames are at most %1 pixels; use --size "
                                      "%1 or less")
                           .arg(kMaxSimulatedSize)};

    output::SimulateRequest simulate;
    if (const auto error =
            keep(boundedReal("simulate", *reading.simulate, -kMaxSimulatedError, kMaxSimulatedError,
                             QStringLiteral("a speed error in percent")),
                 [&](double percent) { simulate.speedError = percent; }))
        return error;
    // Counted before the list is split, so that a long one costs nothing to refuse.
    if (const qsizetype count = reading.at->count(QLatin1Char(',')) + 1; count > kMaxFrames)
        return Refusal{QStringLiteral("at"),
                       QStringLiteral("%1 moments are more than one run makes: give at most %2 "
                                      "frames")
                           .arg(count)
                           .arg(kMaxFrames)};
    const QStringList moments = reading.at->split(QLatin1Char(','));
    for (const QString &moment : moments)
        if (const auto error = keep(boundedReal("at", moment.trimmed(), 0, kMaxSeconds,
                                                QStringLiteral("a time in seconds")),
                                    [&](double seconds) { simulate.seconds.append(seconds); }))
            return error;
    if (reading.flash) {
        if (const auto error = keep(boundedReal("flash", *reading.flash, kMinFlashMs, kMaxFlashMs,
                                                QStringLiteral("a pulse in ms")),
                                    [&](double ms) { simulate.flashMs = ms; }))
            return error;
        // A pulse as long as the time between flashes is a lamp that never goes out.
        const double periodMs = 1000 / lamp.rate;
        if (!(simulate.flashMs < periodMs))
            return Refusal{QStringLiteral("flash"),
                           QStringLiteral("%1 is not shorter than the %2 ms "
                                          "between flashes at %3 flashes a second")
                               .arg(quoted(*reading.flash), QString::number(periodMs, 'g', 12),
                                    QString::number(lamp.rate, 'g', 12))};
    }
    request.simulate = simulate;
    return std::nullopt;
}

} // namespace

QString usageLine(const Refusal &refusal)
{
    // Options are named as they are typed; FILE, the one argument, as --help names it.
    if (refusal.what.isEmpty())
        return refusal.words;
    const QString name =
        refusal.what == QLatin1String("FILE") ? refusal.what : QStringLiteral("--") + refusal.what;
    return name + QStringLiteral(": ") + refusal.words;
}

QStringList exporterOptions()
{
    QStringList names;
    for (const OptionRow &row : optionTable())
        names.append(row.name);
    return names;
}

ParsedCommandLine parseCommandLine(const QStringList &arguments, QString *helpText)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes a stroboscope disc for checking a turntable's speed to FILE; "
                       "the extension picks the format (.bmp, .png, .pdf, .svg, ...)."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    for (const OptionRow &row : optionTable()) {
        QCommandLineOption option(row.name, row.help, row.valueName);
        if (!row.defaultValue.isEmpty())
            option.setDefaultValue(row.defaultValue);
        parser.addOption(option);
    }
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
  ringlume-export --diameter 300 --tile A4 lp.pdf           a 12-inch disc on four A4 sheets
  ringlume-export --lamp led --hz 60 led.png                an LED lamp on 60 Hz mains
  ringlume-export --lamp 300 --fine quartz.pdf              a 300 flashes/s strobe
  ringlume-export --fine --info                             describe the disc, write no file
  ringlume-export --check -1,-0.5,0,0.5,1 check.pdf         five rings from 1 % slow to 1 % fast
  ringlume-export --speeds 33.3333333,45,78.26 speeds.png   one ring for each speed
  ringlume-export --diameter 300 --ring-width 0.125in --speeds 16,33.3333333,45,78 many.pdf
  ringlume-export --type 1 --lamp-test lamp.pdf             which rate does my lamp flash at?
  ringlume-export --dual --drift -3/12 --ring 1             133 bands drifting 3 in 12 s against
  ringlume-export --dual --simulate 0.5 --at 0,1,2 frame.png
                         the dual rings on a platter 0.5 % fast, after 0, 1 and 2 seconds
)");

    if (!parser.parse(arguments))
        return Refusal{{},
                       parser.errorText() +
                           QStringLiteral(" See ringlume-export --help for the options.")};
    if (parser.isSet(helpOption))
        return Command{ExportAction::Help};
    if (parser.isSet(versionOption))
        return Command{ExportAction::Version};

    // An option given twice would silently take its last value.
    const QStringList given = parser.optionNames();
    for (const QString &name : given)
        if (given.count(name) > 1)
            return Refusal{name, QStringLiteral("given more than once; give each option once")};

    Reading reading;
    for (const OptionRow &row : optionTable()) {
        if (!parser.isSet(row.name) && row.defaultValue.isEmpty())
            continue;
        // Blanks at either end of a value mean nothing, at the start as at the end.
        const QString value = row.valueName.isEmpty() ? QString() : parser.value(row.name);
        if (const auto error = row.read(row.asTyped ? value : value.trimmed(), reading))
            return *error;
    }
    if (const auto error = readDiameter(parser, reading))
        return *error;
    if (const auto error = readTile(parser, reading))
        return *error;
    if (const auto error = readChoices(reading))
        return *error;
    // A vector file's fit rules are worked out on the grid it is drawn on.
    const QStringList files = parser.positionalArguments();
    reading.request.options.vector =
        reading.request.tilePaper || (files.size() == 1 && output::isVectorFile(files.first()));
    // Only discs that can be written are described, read or written.
    if (const strobe::Outcome refusal =
            output::discRefusal(reading.request.disc(), reading.request.options))
        return *refusal;
    if (const auto error = readDrift(parser, reading))
        return *error;
    bool done = false;
    if (const auto error = readFile(parser, reading, &done))
        return *error;
    if (done)
        return Command{reading.request};
    if (const auto error = readFrames(reading))
        return *error;
    return Command{reading.request};
}

} // namespace exporter
