#include "filefeed.h"

#include "soundfile.h"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>

namespace audio {

std::variant<FileFeed, FeedFailure> FileFeed::open(const std::string &path, int channel,
                                                   const meter::Settings &wanted)
{
    using Kind = FeedFailure::Kind;
    std::string error;
    std::unique_ptr<SoundFile> file = SoundFile::open(path, error);
    if (!file)
        return FeedFailure{Kind::Unreadable, error};
    if (channel < 0 || channel >= file->channels())
        return FeedFailure{Kind::NoChannel, "has " + std::to_string(file->channels()) +
                                                (file->channels() == 1 ? " channel" : " channels")};
    if (std::optional<std::string> refused =
            rateRefusal(file->sampleRate(), wanted.toneHz, "a recording"))
        return FeedFailure{Kind::ToneTooHigh, *refused};
    meter::Settings settings = wanted;
    settings.sampleRate = file->sampleRate();
    return FileFeed(std::move(file), channel, settings);
}

FileFeed::FileFeed(std::unique_ptr<SoundFile> file, int channel, const meter::Settings &settings)
    : m_file(std::move(file)), m_channel(channel), m_settings(settings)
{
}

FileFeed::~FileFeed() = default;
FileFeed::FileFeed(FileFeed &&) noexcept = default;
FileFeed &FileFeed::operator=(FileFeed &&) noexcept = default;

int FileFeed::channels() const
{
    return m_file->channels();
}

const std::string &FileFeed::format() const
{
    return m_file->format();
}

std::size_t FileFeed::feed(meter::Meter &meter, std::size_t maxFrames)
{
    return feedInto(meter, maxFrames);
}

std::size_t FileFeed::feed(meter::ClickTimer &timer, std::size_t maxFrames)
{
    return feedInto(timer, maxFrames);
}

template<typename Sink> std::size_t FileFeed::feedInto(Sink &sink, std::size_t maxFrames)
{
    m_chunkFrames = 0;
    if (m_atEnd || maxFrames == 0)
        return 0;
    try {
        m_chunk.resize(maxFrames);
        const std::size_t got = m_file->read(m_channel, m_chunk);
        if (got == 0) {
            m_atEnd = true;
            if (!m_file->error().empty())
                m_failure = FeedFailure{FeedFailure::Kind::ReadError,
                                        "cannot be read to its end: " + m_file->error()};
            return 0;
        }
        sink.push(std::span(m_chunk).first(got));
        m_chunkFrames = got;
        m_fed += static_cast<long long>(got);
        return got;
    } catch (const std::bad_alloc &) {
        m_failure = FeedFailure{FeedFailure::Kind::Measuring, "the meter ran out of memory"};
    } catch (const std::length_error &) {
        m_failure = FeedFailure{FeedFailure::Kind::Measuring, "the meter ran out of memory"};
    }
    m_atEnd = true;
    m_chunkFrames = 0;
    return 0;
}

std::span<const float> FileFeed::lastChunk() const
{
    return std::span(m_chunk).first(m_chunkFrames);
}

std::optional<double> FileFeed::progress() const
{
    // libsndfile gives a stream it cannot see the end of the largest count there is.
    const long long frames = m_file->frames();
    if (frames <= 0 || frames == std::numeric_limits<long long>::max())
        return std::nullopt;
    return std::clamp(double(m_fed) / double(frames), 0.0, 1.0);
}

} // namespace audio
