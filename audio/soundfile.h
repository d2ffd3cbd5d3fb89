#pragma once
// Sound files through libsndfile: opened and checked, then one channel read in blocks.
// Qt-free, so the command line starts at once and the engine's tests need no GUI.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace audio {

// What a source's sample rate rules out, in words: a rate outside the meter's, or one too low
// to hold a tone of toneHz ("a 3800 Hz tone cannot be in a recording sampled at 8000 Hz",
// where `medium` is "a recording" or "an input"); nothing when the meter can measure it. The
// one check of a rate, for files and live inputs; a toneHz of 0 checks the range alone.
std::optional<std::string> rateRefusal(double sampleRate, double toneHz, const char *medium);

class SoundFile
{
public:
    // The file at path, or null with the reason in words in `error`.
    static std::unique_ptr<SoundFile> open(const std::string &path, std::string &error);
    // The same from a file's bytes in memory, which must outlive the SoundFile.
    static std::unique_ptr<SoundFile> openBytes(std::span<const unsigned char> bytes,
                                                std::string &error);
    ~SoundFile();
    SoundFile(const SoundFile &) = delete;
    SoundFile &operator=(const SoundFile &) = delete;

    double sampleRate() const { return m_rate; }
    int channels() const { return m_channels; }
    long long frames() const { return m_frames; }
    // What libsndfile says the file is, as "WAV, 24-bit PCM".
    const std::string &format() const { return m_format; }

    // Reads the next frames of channel (0-based) into out, full scale ±1; returns how many
    // it read, 0 at the end. On a read error returns 0 and `error()` says why.
    std::size_t read(int channel, std::span<float> out);
    const std::string &error() const { return m_error; }

private:
    struct Handle;
    explicit SoundFile(std::unique_ptr<Handle> handle);
    static std::unique_ptr<SoundFile> checked(std::unique_ptr<Handle> handle, std::string &error);

    std::unique_ptr<Handle> m_handle;
    double m_rate = 0;
    int m_channels = 0;
    long long m_frames = 0;
    std::string m_format;
    std::string m_error;
    std::vector<float> m_interleaved;
};

} // namespace audio
