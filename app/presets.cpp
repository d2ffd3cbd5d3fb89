#include "presets.h"

#include "checkrings.h"
#include "lamp.h"
#include "titles.h"

#include <QSettings>
#include <algorithm>
#include <cmath>
#include <variant>

namespace {

const QString kPresets = QStringLiteral("presets");
const QString kPrintGroup = QStringLiteral("printPreview");
constexpr double kMaxDiameterMm = 10000; // far beyond any paper, short of nonsense

// The position of a name is the number of its LampKind, for reading and for writing. A name out of
// step with the enum would turn saved lamps into other ones.
const char *const kLampNames[] = {"mains", "led", "fixed"};

// Only the texts a bool is written as: "banana" is not true.
std::optional<bool> readBool(const QSettings &file, const QString &key)
{
    const QString text = file.value(key).toString();
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

std::optional<double> readNumber(const QSettings &file, const QString &key)
{
    bool ok = false;
    const double value = file.value(key).toString().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// All three keys must be there and valid, or nothing is returned. A diameter of 0 is allowed, as
// it stands for filling the page. Tiles are not among the keys, so the options returned have the
// default for them.
std::optional<output::PrintOptions> printOptionsFrom(const QSettings &file)
{
    const std::optional<double> diameter = readNumber(file, QStringLiteral("diameterMm"));
    const std::optional<bool> guides = readBool(file, QStringLiteral("guides"));
    const std::optional<bool> legend = readBool(file, QStringLiteral("legend"));
    if (!diameter || !guides || !legend || *diameter < 0 || *diameter > kMaxDiameterMm)
        return std::nullopt;
    output::PrintOptions options;
    options.diameterMm = *diameter;
    options.extras = {*guides, *legend};
    return options;
}

void writePrint(QSettings &file, const output::PrintOptions &options)
{
    file.setValue(QStringLiteral("diameterMm"), options.diameterMm);
    file.setValue(QStringLiteral("guides"), options.extras.guides);
    file.setValue(QStringLiteral("legend"), options.extras.legend);
}

// The preset in the file's current array entry, if it is one this program could have written.
std::optional<Preset> presetFrom(const QSettings &file)
{
    Preset preset;
    strobe::Selection &chosen = preset.selection;
    bool ok = false;
    // The type is stored as its position in kStrobeTypes, so moving the types about would change
    // what saved presets mean.
    chosen.type = file.value(QStringLiteral("type")).toString().toInt(&ok);
    if (!ok || chosen.type < 0 || chosen.type >= int(strobe::kStrobeTypes.size()))
        return std::nullopt;
    chosen.mainsHz = file.value(QStringLiteral("mainsHz")).toString().toInt(&ok);
    if (!ok || !strobe::mainsFrequencies().contains(chosen.mainsHz))
        return std::nullopt;

    const std::optional<bool> dual = readBool(file, QStringLiteral("dualRing"));
    const std::optional<bool> fine = readBool(file, QStringLiteral("fineRings"));
    if (!dual || !fine)
        return std::nullopt;
    chosen.dualRing = *dual;
    chosen.fineRings = *fine;

    // Presets written before the dot pattern have no pattern: bars, as they were drawn.
    const QString pattern =
        file.value(QStringLiteral("pattern"), QStringLiteral("bars")).toString();
    if (pattern != QLatin1String("bars") && pattern != QLatin1String("dots"))
        return std::nullopt;
    chosen.pattern =
        pattern == QLatin1String("dots") ? strobe::Pattern::Dots : strobe::Pattern::Bars;

    const QString lamp = file.value(QStringLiteral("lamp")).toString();
    const auto kind = std::find_if(std::begin(kLampNames), std::end(kLampNames),
                                   [&](const char *name) { return lamp == QLatin1String(name); });
    if (kind == std::end(kLampNames))
        return std::nullopt;
    // The distance from the start of the names is the enum's value: "led" is at 1 and gives
    // LampKind(1).
    chosen.lamp.kind = strobe::LampKind(kind - std::begin(kLampNames));
    // Only a fixed-rate lamp has a flash rate in the file; for the others a stray one is ignored.
    if (chosen.lamp.kind == strobe::LampKind::FixedRate) {
        const std::optional<double> rate = readNumber(file, QStringLiteral("flashRate"));
        if (!rate || *rate < strobe::kMinFlashRate || *rate > strobe::kMaxFlashRate)
            return std::nullopt;
        chosen.lamp.rate = *rate;
    }

    // An empty text, or no key at all, means no check rings and is no error. Any other text must
    // parse to a list of deviations.
    const QString checks = file.value(QStringLiteral("checkRings")).toString();
    if (!checks.isEmpty()) {
        const auto parsed = strobe::parseCheckList(checks);
        const auto *deviations = std::get_if<std::vector<double>>(&parsed);
        if (!deviations)
            return std::nullopt;
        chosen.checkRings = *deviations;
    }

    // For the other types the speed stays 0 and the title empty, whatever the file holds, so that
    // presets compare equal by what counts.
    if (strobe::isCustom(chosen.type)) {
        const std::optional<double> rpm = readNumber(file, QStringLiteral("customRpm"));
        preset.typeTitle = file.value(QStringLiteral("title")).toString();
        if (!rpm || !(*rpm > 0) || preset.typeTitle.trimmed().isEmpty() ||
            preset.typeTitle.size() > kMaxPresetName)
            return std::nullopt;
        preset.customRpm = *rpm;
    }

    const std::optional<output::PrintOptions> print = printOptionsFrom(file);
    if (!print)
        return std::nullopt;
    preset.print = *print;
    return preset;
}

void writePreset(QSettings &file, const NamedPreset &named)
{
    const Preset &preset = named.preset;
    const strobe::Selection &chosen = preset.selection;
    file.setValue(QStringLiteral("name"), named.name);
    file.setValue(QStringLiteral("type"), chosen.type);
    file.setValue(QStringLiteral("mainsHz"), chosen.mainsHz);
    file.setValue(QStringLiteral("dualRing"), chosen.dualRing);
    file.setValue(QStringLiteral("lamp"), QLatin1String(kLampNames[int(chosen.lamp.kind)]));
    if (chosen.lamp.kind == strobe::LampKind::FixedRate)
        file.setValue(QStringLiteral("flashRate"), chosen.lamp.rate);
    file.setValue(QStringLiteral("fineRings"), chosen.fineRings);
    file.setValue(QStringLiteral("pattern"), chosen.pattern == strobe::Pattern::Dots
                                                 ? QStringLiteral("dots")
                                                 : QStringLiteral("bars"));
    file.setValue(QStringLiteral("checkRings"), strobe::checkListText(chosen.checkRings));
    if (strobe::isCustom(chosen.type)) {
        file.setValue(QStringLiteral("customRpm"), preset.customRpm);
        file.setValue(QStringLiteral("title"), preset.typeTitle);
    }
    writePrint(file, preset.print);
}

} // namespace

// simplified also folds the spaces inside a name, so "  my   deck " becomes "my deck", and the
// length is measured after that. The reader and the rename dialog both come through here, so they
// agree on what a name is.
std::optional<QString> presetName(const QString &typed)
{
    const QString name = typed.simplified();
    if (name.isEmpty() || name.size() > kMaxPresetName)
        return std::nullopt;
    return name;
}

PresetList readPresets(QSettings &file)
{
    PresetList list;
    // The count as written: QSettings cuts a number past an int to its low 32 bits.
    const QString written = file.value(kPresets + QStringLiteral("/size")).toString().trimmed();
    bool counted = false;
    const qulonglong claimed = written.toULongLong(&counted);
    const int size = file.beginReadArray(kPresets);
    if ((counted && claimed > qulonglong(kMaxPresets)) || size > kMaxPresets) {
        file.endArray();
        list.problems.append(QStringLiteral("the list claims %1 presets").arg(written));
        return list;
    }
    for (int i = 0; i < size; ++i) {
        file.setArrayIndex(i);
        const std::optional<QString> name =
            presetName(file.value(QStringLiteral("name")).toString());
        const std::optional<Preset> preset = presetFrom(file);
        const bool twice =
            name && std::any_of(list.presets.begin(), list.presets.end(),
                                [&](const NamedPreset &known) { return known.name == *name; });
        if (!name || !preset || twice)
            list.problems.append(name ? QStringLiteral("\u201c%1\u201d").arg(*name)
                                      : QStringLiteral("entry %1").arg(i + 1));
        else
            list.presets.push_back({*name, *preset});
    }
    file.endArray();
    return list;
}

void writePresets(QSettings &file, const std::vector<NamedPreset> &presets)
{
    file.remove(kPresets); // entries past the new end go too
    // The size is given at the start, so an empty list is stored as one of size 0.
    file.beginWriteArray(kPresets, int(presets.size()));
    for (std::size_t i = 0; i < presets.size(); ++i) {
        file.setArrayIndex(int(i));
        writePreset(file, presets[i]);
    }
    file.endArray();
    // Nothing is returned here; a write that failed shows in the file's status().
    file.sync();
}

// There are three outcomes: options; nothing with `unreadable` false, when the group has no keys;
// and nothing with `unreadable` true, when it has keys that do not pass. `unreadable` is set on
// each call and must not be null.
std::optional<output::PrintOptions> readPrintOptions(QSettings &file, bool *unreadable)
{
    file.beginGroup(kPrintGroup);
    const bool present = !file.childKeys().isEmpty();
    const std::optional<output::PrintOptions> options =
        present ? printOptionsFrom(file) : std::nullopt;
    file.endGroup();
    *unreadable = present && !options;
    return options;
}

void writePrintOptions(QSettings &file, const output::PrintOptions &options)
{
    file.beginGroup(kPrintGroup);
    writePrint(file, options);
    file.endGroup();
    file.sync();
}
