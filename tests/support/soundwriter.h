#pragma once
// Writes test recordings through libsndfile.

#include <sndfile.h>
#include <string>
#include <vector>

// One vector of samples per channel, in `format` (SF_FORMAT_WAV | SF_FORMAT_PCM_16, ...);
// false when the file could not be written whole.
bool writeSound(const std::string &path, int format, int rate,
                const std::vector<std::vector<float>> &channels);

// One channel as a 32-bit float WAV file, as paplay and the meter read it.
bool writeWav(const std::string &path, const std::vector<float> &samples, int rate);
