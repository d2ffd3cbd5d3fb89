#pragma once

#include "pulsetrain.h"

#include <QString>
#include <optional>

namespace strobeout {

// The longest train written to a file, in seconds: the file is made whole in memory before
// it replaces anything (ten minutes at 48 kHz is 58 MB).
inline constexpr double kMaxFileSeconds = 600;
// A file's length and sample rate unless asked otherwise.
inline constexpr double kDefaultFileSeconds = 60;
inline constexpr int kDefaultFileSampleRate = 48000;

// Writes `seconds` of `train` to `path` as a mono 16-bit WAV file, whole or not at all; the
// reason when it cannot.
std::optional<QString> writePulseFile(const QString &path, const timing::PulseTrain &train,
                                      double seconds);

} // namespace strobeout
