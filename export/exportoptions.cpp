#include "exportoptions.h"

#include "checkrings.h"
#include "customentry.h"
#include "discgeometry.h"
#include "discsize.h"
#include "drift.h"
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
constexpr int kMaxFrames = 1000;
// The pulse limits hold for any strobe. readFrames also compares a given pulse with the time
// between the lamp's flashes.
constexpr double kMinFlashMs = 0.001;
constexpr double kMaxFlashMs = 1000;
// Tighter than the limit of --size, so a size that is fine for a disc can still be refused for a
// frame.
constexpr int kMaxSimulatedSize = 4096;

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The strobe type by its list text or its index.
std::variant<int, UsageError> strobeType(const QString &value)
{
    // The value is tried as an index first and then as a list text in any case. A number outside
    // the list, such as 99, goes on to the text comparison, matches nothing there and ends in the
    // error that names the choices.
    const QStringList texts = strobe::strobeTypeTexts();
    bool isNumber = false;
    // toInt gives 0 for text that is no number, which would be a valid index. The flag tells the
    // two apart.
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
    // Both ends are allowed: with 64 as the minimum, 64 passes and 63 does not. Text such as
    // "12.5", an empty value or a number too large for an int fails in toInt and gets the same
    // message.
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
    // The two names are compared before the value is tried as a number. A default-made Lamp stands
    // for the mains.
    if (value.compare(QLatin1String("mains"), Qt::CaseInsensitive) == 0)
        return strobe::Lamp{};
    // The rate stays 0 here because an LED lamp's flashes follow the mains frequency, one per
    // cycle.
    if (value.compare(QLatin1String("led"), Qt::CaseInsensitive) == 0)
        return strobe::Lamp{strobe::LampKind::Led, 0};
    // The rate is judged by parseFlashRate alone; the limits in the message below are there for
    // the user.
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
    // A diameter with its unit is turned into millimetres first: 7in is 177.8 mm, which at 600 dpi
    // is 177.8 / 25.4 x 600 = 4200 pixels. Text that cannot be read, zero, a negative value and a
    // side out of range all end in the one message below.
    const std::optional<double> millimetres = strobe::parseDiameter(value);
    if (millimetres && *millimetres > 0)
        if (const std::optional<int> pixels = pixelsForDiameter(*millimetres, dpi))
            return *pixels;
    // The range in whole thousandths of a millimetre that give an accepted side.
    const double lowest = std::ceil(diameterForPixels(output::kMinExportSize, dpi) * 1000) / 1000;
    // The lower end is rounded up and the upper end down, so that both printed numbers lie inside
    // the range. At 600 dpi, 64 pixels are 2.70933 mm and print as 2.71, while 16384 pixels are
    // 693.58933 mm and print as 693.589.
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
    // Both comparisons must hold, so a value that is not a number would be refused as well.
    const std::optional<double> number = strobe::parseReal(value);
    if (number && *number >= min && *number <= max)
        return *number;
    // Twelve digits keep a large limit readable: 1e6 prints as 1000000, where Qt's usual six
    // digits would give 1e+06.
    return UsageError{QStringLiteral("--%1: %2 is not %3 from %4 to %5")
                          .arg(option, quoted(value), what, QString::number(min, 'g', 12),
                               QString::number(max, 'g', 12))};
}

// What the options have said: the request they make, and the values that are read once
// the options they depend on are known.
struct Reading
{
    // Filled step by step and returned at the end. The steps after the option table read the parts
    // that earlier ones have stored here.
    ExportRequest request;
    // A plain string, because readDiameter asks the parser whether the option was given.
    QString diameter;
    // Empty means that the option was not given. That is kept apart from an option given with
    // blank text, which is still read and judged.
    std::optional<QString> tile;
    std::optional<QString> rpm; // as typed: the custom entry has rules of its own
    std::optional<QString> bands;
    std::optional<QString> check;
    std::optional<QString> speeds;
    std::optional<QString> ringWidth;
    std::optional<QString> drift;
    // Not optional, because the table's default of 1 fills it on each run; whether the user typed
    // it is asked of the parser.
    QString ring;
    std::optional<QString> simulate;
    std::optional<QString> at;
    std::optional<QString> flash;
};

// Reads one option's value into the reading; a usage error when the value is not one.
using Reader = std::optional<UsageError> (*)(const QString &value, Reading &reading);

// One option of the command line, as --help lists it.
struct OptionRow
{
    QString name;
    QString valueName; // empty for a switch
    QString help;
    // The default goes through the same reader as typed text, so it has to be a value that the
    // reader accepts.
    QString defaultValue; // read when the option is not given; empty for none
    // A plain function pointer, which a named reader fits as well as an instance of the `later`
    // and `on` templates below.
    Reader read;
    bool asTyped = false; // blanks at its ends kept: the custom entry's own rule
};

// Keeps a reader's value or reports its error.
template<typename T, typename Store>
std::optional<UsageError> keep(const std::variant<T, UsageError> &read, Store store)
{
    // On an error the store function is not called, so the reading keeps what it had. An empty
    // result means success, the convention that the readers and the later steps share.
    if (const auto *error = std::get_if<UsageError>(&read))
        return *error;
    store(std::get<T>(read));
    return std::nullopt;
}

// The disc's type, mains and lamp.
std::optional<UsageError> readType(const QString &value, Reading &reading)
{
    return keep(strobeType(value), [&](int type) { reading.request.selection.type = type; });
}

std::optional<UsageError> readHz(const QString &value, Reading &reading)
{
    // The second test refuses other spellings of a right number: "050" and "+50" both read as 50
    // but differ from the text "50".
    if (!strobe::mainsFrequencies().contains(value.toInt()) ||
        value != QString::number(value.toInt()))
        return UsageError{
            QStringLiteral("--hz: %1 is not a mains frequency; use 50 or 60").arg(quoted(value))};
    reading.request.selection.mainsHz = value.toInt();
    return std::nullopt;
}

std::optional<UsageError> readLamp(const QString &value, Reading &reading)
{
    return keep(lampFor(value),
                [&](const strobe::Lamp &lamp) { reading.request.selection.lamp = lamp; });
}

std::optional<UsageError> readPattern(const QString &value, Reading &reading)
{
    // Compared exactly, unlike the lamp and the type: "Bars" is refused.
    if (value == QLatin1String("bars"))
        reading.request.selection.pattern = strobe::Pattern::Bars;
    else if (value == QLatin1String("dots"))
        reading.request.selection.pattern = strobe::Pattern::Dots;
    else
        return UsageError{
            QStringLiteral("--pattern: %1 is not a pattern; use bars or dots").arg(quoted(value))};
    return std::nullopt;
}

// The file's size and resolution.
std::optional<UsageError> readSize(const QString &value, Reading &reading)
{
    // Also runs with the default when --size is not given. readDiameter replaces the result later
    // if a diameter was.
    return keep(boundedInt("size", value, output::kMinExportSize, output::kMaxExportSize),
                [&](int size) { reading.request.options.size = size; });
}

std::optional<UsageError> readDpi(const QString &value, Reading &reading)
{
    return keep(boundedInt("dpi", value, output::kMinExportDpi, output::kMaxExportDpi),
                [&](int dpi) { reading.request.options.dpi = dpi; });
}

// Options whose value is read later, once the options it depends on are known.
template<auto Field> std::optional<UsageError> later(const QString &value, Reading &reading)
{
    // The field is a template argument, so each option gets a function of its own that fits the
    // Reader type. The assignment works for a plain string and for an optional one.
    reading.*Field = value;
    return std::nullopt;
}

// A switch: on when given.
template<auto Flag> std::optional<UsageError> on(const QString &, Reading &reading)
{
    // Flag is one of the functions below that return a reference to a bool. They reach into nested
    // parts of the request, such as options.extras, which a single member pointer could not name.
    Flag(reading.request) = true;
    return std::nullopt;
}

bool &dualOf(ExportRequest &request)
{
    return request.selection.dualRing;
}
bool &fineOf(ExportRequest &request)
{
    return request.selection.fineRings;
}
bool &lampTestOf(ExportRequest &request)
{
    return request.selection.lampTest;
}
bool &infoOf(ExportRequest &request)
{
    return request.info;
}
bool &guidesOf(ExportRequest &request)
{
    return request.options.extras.guides;
}
bool &legendOf(ExportRequest &request)
{
    return request.options.extras.legend;
}

// Every option, in the order --help lists them.
const std::vector<OptionRow> &optionTable()
{
    // Built once, on the first call, and shared by the help text, exporterOptions and the parse,
    // so a new row reaches all three. The rows are also read in this order, so of several bad
    // values the first one here is reported. The numbers in the help texts are written by hand and
    // have to follow the limits the readers use.
    static const std::vector<OptionRow> table{
        {"type", "TYPE", "Strobe type, by its list text or index 0 to 6 (default \"45 rpm\").",
         "45 rpm", readType},
        {"hz", "HZ", "Mains frequency, 50 or 60 (default 50).", "50", readHz},
        {"dual", "", "Dual rings where no whole band count is exact.", "", on<dualOf>},
        {"rpm", "TEXT", "Speed for --type \"Custom rpm\" (default 33.33333).", "",
         later<&Reading::rpm>, true},
        {"bands", "TEXT",
         "Band count for --type \"Custom no of bands\" (default 180, 216 on 60 Hz).", "",
         later<&Reading::bands>, true},
        {"size", "PIXELS", "Side of the disc in pixels, 64 to 16384 (default 4096).",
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
        {"dpi", "DPI", "Resolution it is drawn for, 75 to 4800 (default 600).",
         QString::number(output::kFileDpi), readDpi},
        {"lamp", "LAMP",
         "The light it is watched under: mains (2 flashes per cycle, the default), led (1 "
         "flash per cycle) or a strobe's rate, 1 to 10000 flashes a second.",
         "mains", readLamp},
        {"pattern", "PATTERN",
         "How the bands are drawn: bars (black wedges, the default) or dots (a round dot per "
         "band at its middle, as wide as the band there).",
         "bars", readPattern},
        {"fine", "", "Exact fine rings (for short-flash lamps) where a ring would be inexact.", "",
         on<fineOf>},
        {"check", "LIST",
         "Speed-check rings instead of the speed's own: one per deviation in LIST, percent "
         "from -10 to +10 separated by commas, each ring labelled and standing still at the "
         "speed that far off.",
         "", later<&Reading::check>},
        {"speeds", "LIST",
         "Several speeds on one disc instead of the type's own: one ring per speed in LIST, "
         "rpm from 1 to 500 separated by commas (33.3333333,45,78.26), each ring labelled "
         "with its speed and standing still at it under the lamp.",
         "", later<&Reading::speeds>},
        {"lamp-test", "",
         "Lamp test rings instead of the type's own: for its speed one ring for each of 50, "
         "60, 100 and 120 flashes a second, each labelled with its rate and the lamps that "
         "flash at it; the ring that stands still names the lamp's rate.",
         "", on<lampTestOf>},
        {"ring-width", "MM",
         "Width of the rings' bands in millimetres, or in inches with the unit (0.125in), "
         "from 1/8 to 1/4 in (the default): narrower rings let a disc hold more.",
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
         "Write the strobe simulator's frame instead of the disc: the disc turning at the "
         "target speed (also with --dual) off by PERCENT (-5 to 5), under the lamp, as the "
         "eye sees it; "
         "raster files only, at most 4096 pixels.",
         "", later<&Reading::simulate>},
        {"at", "SECONDS",
         "With --simulate: the frame after SECONDS; a list (0,0.5,1) writes one file each, "
         "numbered before the extension (frame-1.png, frame-2.png, ...).",
         "", later<&Reading::at>},
        {"flash", "MS", "With --simulate and --lamp RATE: the strobe's pulse in ms (default 0.5).",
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
std::optional<UsageError> readDiameter(const QCommandLineParser &parser, Reading &reading)
{
    if (!parser.isSet("diameter"))
        return std::nullopt;
    // Asked of the parser, since the default size has already been stored in the request and looks
    // the same as a typed one.
    if (parser.isSet("size"))
        return UsageError{QStringLiteral("--diameter: give either --size or --diameter")};
    // The side depends on the resolution, so this must run after --dpi has been read. 300 mm at
    // 600 dpi come to about 7086.6 pixels, while the side is a whole number; hence the exact
    // diameter is kept as well.
    return keep(sideForDiameter(reading.diameter, reading.request.options.dpi), [&](int side) {
        reading.request.options.size = side;
        // A vector file is drawn at the diameter itself, not at the side's rounding of it.
        reading.request.options.diameterMm = strobe::parseDiameter(reading.diameter).value_or(0);
    });
}

// --tile: the paper, for a disc given by its diameter, written as a PDF.
std::optional<UsageError> readTile(const QCommandLineParser &parser, Reading &reading)
{
    // Whether FILE is a PDF is left to readFile, because the file is not known yet at this point.
    if (!reading.tile)
        return std::nullopt;
    struct Paper
    {
        const char *name;
        QPageSize::PageSizeId id;
    };
    static constexpr Paper papers[] = {
        {"A4", QPageSize::A4}, {"Letter", QPageSize::Letter}, {"A3", QPageSize::A3}};
    // The names match in any case, so "a4" is as good as "A4". If none matches, the paper stays
    // empty, which the next test takes as the error.
    for (const Paper &paper : papers)
        if (reading.tile->compare(QLatin1String(paper.name), Qt::CaseInsensitive) == 0)
            reading.request.tilePaper = paper.id;
    if (!reading.request.tilePaper)
        return UsageError{QStringLiteral("--tile: %1 is not a paper; use A4, Letter or A3")
                              .arg(quoted(*reading.tile))};
    // Asks for the option itself: --size also fixes a side in pixels, but it is not accepted here
    // as the disc's true size.
    if (!parser.isSet("diameter"))
        return UsageError{QStringLiteral("--tile: give the disc's true size with --diameter")};
    return std::nullopt;
}

// The custom types take the text their dialog would have received; speed-check rings are
// read for a disc of one speed. The title follows.
std::optional<UsageError> readCustomAndCheck(Reading &reading)
{
    ExportRequest &request = reading.request;
    // The type, mains and lamp must have been read by now, since the rules and defaults of a
    // custom entry depend on them.
    const int kind = request.selection.type;
    const QString customName = strobe::strobeTypeTexts().value(kind);
    // A text for the wrong type is refused instead of ignored, so the user does not get a disc
    // without the speed they typed.
    if (reading.rpm && kind != strobe::CustomRpm)
        return UsageError{QStringLiteral("--rpm: only for --type \"Custom rpm\" (5)")};
    if (reading.bands && kind != strobe::CustomBands)
        return UsageError{QStringLiteral("--bands: only for --type \"Custom no of bands\" (6)")};
    // A preset type is titled by its list text; a custom entry puts its own title in place of this
    // one.
    QString title = customName;
    if (kind == strobe::CustomRpm || kind == strobe::CustomBands) {
        const bool bySpeed = kind == strobe::CustomRpm;
        const std::optional<QString> &given = bySpeed ? reading.rpm : reading.bands;
        const strobe::Lamp &light = request.selection.lamp;
        const int f = request.selection.mainsHz;
        // Without a typed text the default for this mains and lamp is used. It passes through
        // customEntry like typed text, so both come under the same rules and get their title in
        // the same way.
        const QString text = given ? *given : strobe::defaultCustomText(kind, f, light);
        const strobe::CustomResult result = strobe::customEntry(kind, text, f, light);
        if (const auto *rejection = std::get_if<strobe::Rejection>(&result))
            return UsageError{QStringLiteral("--%1: %2 is refused: %3")
                                  .arg(bySpeed ? "rpm" : "bands", quoted(text),
                                       strobe::rejectionText(*rejection, light))};
        // customEntry gives either a rejection or a disc. The rejection has returned above, so
        // this alternative is the one held.
        const auto &custom = std::get<strobe::CustomDisc>(result);
        request.customRpm = custom.rpm;
        title = custom.title;
    }
    if (reading.check) {
        if (!strobe::offersCheckRings(kind))
            return UsageError{QStringLiteral("--check: \"%1\" has two speeds; speed-check rings "
                                             "are for a disc of one")
                                  .arg(customName)};
        // The parser gives either the list or a text saying why it failed, and that text is set
        // into the message together with the hint for the format.
        const auto list = strobe::parseCheckList(*reading.check);
        if (const auto *why = std::get_if<QString>(&list))
            return UsageError{
                QStringLiteral("--check: %1; use %2").arg(*why, strobe::checkListHint().toLower())};
        request.selection.checkRings = std::get<std::vector<double>>(list);
    }
    // The type is not tested here as it is for --check and --lamp-test: the list takes the place
    // of the type's own speeds.
    if (reading.speeds) {
        if (reading.check)
            return UsageError{QStringLiteral("--speeds: not with --check; give one list of rings")};
        const auto list = strobe::parseSpeedList(*reading.speeds);
        if (const auto *why = std::get_if<QString>(&list))
            return UsageError{QStringLiteral("--speeds: %1; use %2")
                                  .arg(*why, strobe::speedListHint().toLower())};
        request.selection.speeds = std::get<std::vector<double>>(list);
    }
    // The switch was already set in the request by the option table, so this step only refuses
    // what cannot go with it.
    if (request.selection.lampTest) {
        if (reading.check || reading.speeds)
            return UsageError{QStringLiteral("--lamp-test: not with --check or --speeds; give "
                                             "one list of rings")};
        if (!strobe::hasOneSpeed(kind))
            return UsageError{QStringLiteral("--lamp-test: \"%1\" has two speeds; lamp test "
                                             "rings are for a disc of one")
                                  .arg(customName)};
    }
    if (reading.ringWidth) {
        const std::optional<double> mm = strobe::parseDiameter(*reading.ringWidth);
        // Text that is no length becomes 0, which lies below the narrowest ring and so fails the
        // range test with the same message.
        const double inches = mm ? *mm / strobe::kMillimetresPerInch : 0;
        constexpr double kSlack = 1e-9; // "0.125in" read back through millimetres
        if (!(inches >= strobe::kNarrowestRing - kSlack && inches <= strobe::kWidestRing + kSlack))
            return UsageError{QStringLiteral("--ring-width: %1 is not a width from %2 to %3 mm "
                                             "(1/8 to 1/4 in)")
                                  .arg(quoted(*reading.ringWidth))
                                  .arg(strobe::kNarrowestRing * strobe::kMillimetresPerInch)
                                  .arg(strobe::kWidestRing * strobe::kMillimetresPerInch)};
        // Takes the slack out again: a width a hair under 1/8 in is stored as exactly 1/8, so
        // later code sees values inside the range.
        request.selection.ringWidth =
            std::clamp(inches, strobe::kNarrowestRing, strobe::kWidestRing);
    }
    // Comes last because the title is made from the whole selection, with its check rings, speeds,
    // lamp test and ring width.
    request.title = strobe::describe(request.selection, request.customRpm, title).title;
    return std::nullopt;
}

// --drift and the ring it is watched on: a drift the ring can show, of a platter that turns.
std::optional<UsageError> readDrift(const QCommandLineParser &parser, Reading &reading)
{
    ExportRequest &request = reading.request;
    // Asked of the parser, because the default ring is stored even when the option was not typed.
    if (parser.isSet("ring") && !reading.drift)
        return UsageError{QStringLiteral("--ring: only with --drift")};
    if (!reading.drift)
        return std::nullopt;
    const QString typed = quoted(*reading.drift);
    request.drift = strobe::parseDrift(*reading.drift);
    if (!request.drift)
        return UsageError{QStringLiteral("--drift: %1 is not BANDS/SECONDS; give the bands "
                                         "that passed and the seconds (above 0) they took, "
                                         "as -3/12 for 3 bands against the rotation in 12 s")
                              .arg(typed)};
    // The number of rings is known only once the disc is planned, and it is the upper end of what
    // --ring accepts. On a disc with two rings, --ring 3 is refused.
    const strobe::DiscPlan plan = strobe::planDisc(request.selection, request.customRpm);
    if (const auto error = keep(boundedInt("ring", reading.ring, 1, int(plan.rings.size())),
                                [&](int ring) { request.driftRing = ring; }))
        return error;
    // Rings are counted from 1 for the user and from 0 in the plan. The bounds check above keeps
    // the index inside the list.
    const strobe::RingPlan &seen = plan.rings[std::size_t(request.driftRing - 1)];
    // No reading means that the platter would stand still or turn backwards. The bound in the
    // message is the bands that pass in a second, at least one per flash: with 1 pitch per flash
    // and 100 flashes a second it is 100.
    if (!strobe::readDrift(seen, *request.drift))
        return UsageError{
            QStringLiteral("--drift: %1 would mean a platter standing still or "
                           "turning backwards: ring %2 drifts less than %3 "
                           "bands a second against the rotation")
                .arg(typed)
                .arg(request.driftRing)
                .arg(QString::number(std::max(1, seen.pitches) * seen.flashes, 'g', 12))};
    // The second bound is a matter of the eye: a platter could drift this fast, but the flashes
    // would not show it as that drift.
    const double limit = strobe::visibleDriftLimit(seen);
    // Written as "not within the limit", so a value that is not a number is refused too.
    if (!(std::abs(*request.drift) <= limit))
        return UsageError{QStringLiteral("--drift: %1 is faster than a drift can be seen: "
                                         "at %2 flashes a second ring %3 shows at most %4 bands "
                                         "a second either way")
                              .arg(typed, QString::number(seen.flashes, 'g', 12))
                              .arg(request.driftRing)
                              .arg(QString::number(limit, 'g', 12))};
    return std::nullopt;
}

// FILE, which --info and --drift may leave out; `done` when nothing more is to be read.
std::optional<UsageError> readFile(const QCommandLineParser &parser, Reading &reading, bool *done)
{
    ExportRequest &request = reading.request;
    // Nothing more is to be read when the disc is just described or its drift worked out, no file
    // is named and no frames are asked for. With a file named, --info does not stop here and the
    // file is checked as usual.
    const QStringList files = parser.positionalArguments();
    *done = (request.info || request.drift) && files.isEmpty() && !reading.simulate;
    if (*done)
        return std::nullopt;
    // None and several get different messages; each is refused before a name is taken.
    if (files.size() != 1)
        return UsageError{files.isEmpty()
                              ? QStringLiteral("FILE: missing; name the file to write")
                              : QStringLiteral("FILE: one file only, not %1").arg(files.size())};
    request.file = files.first();
    // The kind comes from the file name. Passing this test is what lets the next one, and
    // readFrames, use the result without asking again.
    if (!output::fileKindFor(request.file))
        return UsageError{QStringLiteral("FILE: cannot write %1; use one of %2")
                              .arg(quoted(request.file), output::writableExtensions())};
    if (request.tilePaper && output::fileKindFor(request.file)->format != output::FileFormat::Pdf)
        return UsageError{QStringLiteral("--tile: sheets are written as a PDF; name FILE .pdf, "
                                         "not %1")
                              .arg(quoted(request.file))};
    return std::nullopt;
}

// --simulate, --at and --flash: the frames instead of the disc.
std::optional<UsageError> readFrames(Reading &reading)
{
    ExportRequest &request = reading.request;
    if (!reading.simulate) {
        if (reading.at)
            return UsageError{QStringLiteral("--at: only with --simulate")};
        if (reading.flash)
            return UsageError{QStringLiteral("--flash: only with --simulate")};
        return std::nullopt;
    }
    if (!reading.at)
        return UsageError{QStringLiteral("--simulate: say when with --at SECONDS")};
    if (request.tilePaper)
        return UsageError{QStringLiteral("--simulate: frames are images, not sheets; leave out "
                                         "--tile")};
    const strobe::Lamp &lamp = request.selection.lamp;
    if (reading.flash && lamp.kind != strobe::LampKind::FixedRate)
        return UsageError{QStringLiteral("--flash: only for a strobe, --lamp RATE")};
    const output::FileFormat format = output::fileKindFor(request.file)->format;
    if (format == output::FileFormat::Pdf || format == output::FileFormat::Svg)
        return UsageError{QStringLiteral("--simulate: frames are images; use .png, .bmp or "
                                         "another raster extension, not %1")
                              .arg(quoted(request.file))};
    if (request.options.size > kMaxSimulatedSize)
        return UsageError{QStringLiteral("--simulate: frames are at most %1 pixels; use --size "
                                         "%1 or less")
                              .arg(kMaxSimulatedSize)};

    SimulateRequest simulate;
    if (const auto error =
            keep(boundedReal("simulate", *reading.simulate, -kMaxSimulatedError, kMaxSimulatedError,
                             QStringLiteral("a speed error in percent")),
                 [&](double percent) { simulate.speedError = percent; }))
        return error;
    // Counted before the list is split, so that a long one costs nothing to refuse.
    if (const qsizetype count = reading.at->count(QLatin1Char(',')) + 1; count > kMaxFrames)
        return UsageError{QStringLiteral("--at: %1 moments are more than one run makes: give at "
                                         "most %2 frames")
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
            return UsageError{QStringLiteral("--flash: %1 is not shorter than the %2 ms "
                                             "between flashes at %3 flashes a second")
                                  .arg(quoted(*reading.flash), QString::number(periodMs, 'g', 12),
                                       QString::number(lamp.rate, 'g', 12))};
    }
    request.simulate = simulate;
    return std::nullopt;
}

} // namespace

QStringList exporterOptions()
{
    // Names the table's rows; --help and --version are added by the parser itself and are not in
    // this list.
    QStringList names;
    for (const OptionRow &row : optionTable())
        names.append(row.name);
    return names;
}

ParsedCommandLine parseCommandLine(const QStringList &arguments, QString *helpText)
{
    // The help text is put together before anything is parsed, so the caller has it whatever the
    // answer is. It is written through without a test, so helpText must not be null.
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes a stroboscope disc for checking a turntable's speed to FILE; "
                       "the extension picks the format (.bmp, .png, .pdf, .svg, ...)."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    for (const OptionRow &row : optionTable()) {
        QCommandLineOption option(row.name, row.help, row.valueName);
        // With this set, parser.value() gives the default for an option that was not typed, while
        // isSet() still says no. The code below uses both.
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

    // parse() reports failure to this function, where process() would print the message and end
    // the program itself.
    if (!parser.parse(arguments))
        return UsageError{parser.errorText() +
                          QStringLiteral(" See ringlume-export --help for the options.")};
    // Asked before any value is read, so --help and --version answer even when another option
    // holds a bad value.
    if (parser.isSet(helpOption))
        return ExportAction::Help;
    if (parser.isSet(versionOption))
        return ExportAction::Version;

    // An option given twice would silently take its last value.
    const QStringList given = parser.optionNames();
    // optionNames() lists an option once for each time it was typed, so a repeated one is found by
    // counting.
    for (const QString &name : given)
        if (given.count(name) > 1)
            return UsageError{
                QStringLiteral("--%1: given more than once; give each option once").arg(name)};

    Reading reading;
    for (const OptionRow &row : optionTable()) {
        // Leaves out options that were neither typed nor have a default, so their optional fields
        // stay empty. Untyped options that have one are read with it.
        if (!parser.isSet(row.name) && row.defaultValue.isEmpty())
            continue;
        // Blanks at either end of a value mean nothing, at the start as at the end.
        const QString value = row.valueName.isEmpty() ? QString() : parser.value(row.name);
        // A switch gets an empty value, which its reader ignores. The custom speed and band texts
        // go through with their blanks, since customEntry judges them as typed.
        if (const auto error = row.read(row.asTyped ? value : value.trimmed(), reading))
            return *error;
    }
    if (const auto error = readDiameter(parser, reading))
        return *error;
    if (const auto error = readTile(parser, reading))
        return *error;
    // Fixes the selection and the title, which the refusal test and the drift below both work on.
    if (const auto error = readCustomAndCheck(reading))
        return *error;
    // A vector file's fit rules are worked out on the grid it is drawn on.
    const QStringList files = parser.positionalArguments();
    // Looks at the arguments directly, because the request has no file until readFile. A count
    // other than one is not an error yet: it may be allowed for --info or --drift. Sheets are
    // written as a PDF and so count as vector whatever FILE says.
    reading.request.options.vector =
        reading.request.tilePaper || (files.size() == 1 && output::isVectorFile(files.first()));
    // Only discs that can be written are described, read or written.
    if (const std::optional<output::DiscRefusal> refusal =
            output::discRefusal(reading.request.disc(), reading.request.options))
        return UsageError{refusal->line()};
    // Runs after the refusal test, so the plan that a drift is read from belongs to a disc that
    // can be written.
    if (const auto error = readDrift(parser, reading))
        return *error;
    bool done = false;
    if (const auto error = readFile(parser, reading, &done))
        return *error;
    // A request that just describes the disc or reads a drift leaves here with its file name
    // empty.
    if (done)
        return reading.request;
    // Last of all, because it checks the frames against the file's format, the size, the lamp and
    // the paper.
    if (const auto error = readFrames(reading))
        return *error;
    return reading.request;
}
