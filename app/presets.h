#pragma once

#include "pagelayout.h"
#include "selection.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class QSettings;

// Named presets of the user's deck, kept in the settings file: the choices a user makes at
// every start (speed, mains, dual ring, lamp, fine rings, check rings, print size and guides),
// to be chosen again in one step.

// What a preset holds.
struct Preset
{
    // Type, mains, dual ring, lamp, fine rings and check rings; as the window holds them.
    strobe::Selection selection;
    double customRpm = 0; // the speed of a custom type, as its entry gave it
    QString typeTitle;    // a custom type's title as its entry made it; empty otherwise
    output::PrintOptions print{};

    friend bool operator==(const Preset &, const Preset &) = default;
};

struct NamedPreset
{
    QString name;
    Preset preset;

    friend bool operator==(const NamedPreset &, const NamedPreset &) = default;
};

// The most presets a file is read for; a file claiming more is not one of ours.
inline constexpr int kMaxPresets = 200;
// The longest name a preset may have, in characters.
inline constexpr int kMaxPresetName = 80;

// The presets in `file`, in their order, and what could not be read. An entry that does not
// hold a preset this program could have written (a value of the wrong kind, out of range, a
// name twice) is left out and named in `problems`; so is the whole list if it claims more
// than kMaxPresets.
struct PresetList
{
    std::vector<NamedPreset> presets;
    QStringList problems;
};
PresetList readPresets(QSettings &file);

// Replaces the presets in `file` with `presets`, and writes the file.
void writePresets(QSettings &file, const std::vector<NamedPreset> &presets);

// The name a typed name stands for, trimmed; nothing when it is empty or too long.
std::optional<QString> presetName(const QString &typed);

// The print preview's choices as last left, if the file holds them; `unreadable` is set
// when it holds them in a form this program does not write.
std::optional<output::PrintOptions> readPrintOptions(QSettings &file, bool *unreadable);
void writePrintOptions(QSettings &file, const output::PrintOptions &options);
