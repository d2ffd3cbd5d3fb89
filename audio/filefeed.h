#pragma once
// A sound file fed to the meter a chunk at a time: the one loop the command line and the
// meter window both read recordings through. Qt-free.
//
//     auto opened = audio::FileFeed::open(path, channel, settings);
//     if (const auto *refused = std::get_if<audio::FeedFailure>(&opened))
//         ...refused->reason...;
//     audio::FileFeed &feed = std::get<audio::FileFeed>(opened);
//     meter::Meter meter(feed.settings());
//     while (!feed.atEnd())
//         feed.feed(meter, audio::FileFeed::kChunkFrames); // check Stop/Reset here
//     if (const auto failed = feed.failure())
//         ...failed->reason...;                           // the readings so far stay
//
// A chunk of kChunkFrames at 192 kHz takes a few milliseconds to measure, so a caller that
// looks at its own requests between chunks answers them well within a tenth of a second.

#include "clicks.h"
#include "meter.h"
#include "soundfile.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace audio {

// Why a recording cannot be measured, or why its measuring stopped short: the one way a
// feed fails. The reason is in words, without the file's name, which the caller puts first.
struct FeedFailure
{
    enum class Kind {
        Unreadable,  // not there, not a sound file, or a rate this program does not read
        NoChannel,   // the channel asked for is not in the file: the caller's mistake
        ToneTooHigh, // the nominal tone is above what the file's sample rate can hold
        ReadError,   // the file stopped reading before its end
        Measuring,   // the meter could not go on (out of memory)
    };
    Kind kind = Kind::Unreadable;
    std::string reason;
};

class FileFeed
{
public:
    // Frames a caller that answers requests between chunks feeds at a time.
    static constexpr std::size_t kChunkFrames = 16384;

    // The file at path, checked, ready to be read from its start; channel counted from 0.
    // `wanted` gives the tone, speed and split; the feed's settings() are those at the file's
    // own sample rate.
    static std::variant<FileFeed, FeedFailure> open(const std::string &path, int channel,
                                                    const meter::Settings &wanted);
    ~FileFeed();
    FileFeed(FileFeed &&) noexcept;
    FileFeed &operator=(FileFeed &&) noexcept;

    // The meter's settings for this file: those asked for, at its sample rate.
    const meter::Settings &settings() const { return m_settings; }
    double sampleRate() const { return m_settings.sampleRate; }
    int channels() const;
    // What the file is, as "WAV, 24-bit PCM".
    const std::string &format() const;

    // Reads up to maxFrames of the channel into meter; returns how many it fed, 0 at the end
    // or on a failure. Never throws: a failure shows in failure() and atEnd().
    std::size_t feed(meter::Meter &meter, std::size_t maxFrames);
    // The same into the lock-groove click timer.
    std::size_t feed(meter::ClickTimer &timer, std::size_t maxFrames);
    // The samples the last feed() gave the meter (for a level light); valid until the next.
    std::span<const float> lastChunk() const;
    // The whole file has been fed, or a failure stopped it.
    bool atEnd() const { return m_atEnd; }
    // Why feeding stopped before the end; nothing while it goes on or after a clean end.
    const std::optional<FeedFailure> &failure() const { return m_failure; }

    // Frames fed so far, and the share of the file they are, 0 to 1; nothing when the length
    // is not known beforehand (a pipe).
    long long framesFed() const { return m_fed; }
    std::optional<double> progress() const;

private:
    FileFeed(std::unique_ptr<SoundFile> file, int channel, const meter::Settings &settings);
    template<typename Sink> std::size_t feedInto(Sink &sink, std::size_t maxFrames);

    std::unique_ptr<SoundFile> m_file;
    int m_channel = 0;
    meter::Settings m_settings;
    std::vector<float> m_chunk;
    std::size_t m_chunkFrames = 0;
    long long m_fed = 0;
    bool m_atEnd = false;
    std::optional<FeedFailure> m_failure;
};

} // namespace audio
