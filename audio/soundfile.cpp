#include "soundfile.h"

#include "meterlimits.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sndfile.h>
#include <sys/stat.h>

namespace audio {

struct SoundFile::Handle
{
    SNDFILE *file = nullptr;
    SF_INFO info{};
    // Read from memory: the bytes and the place in them.
    std::span<const unsigned char> bytes;
    sf_count_t at = 0;
    ~Handle()
    {
        if (file)
            sf_close(file);
    }
};

namespace {

std::string formatName(int format)
{
    // A format number packs the container and the sample coding; each mask picks one of them for
    // its own lookup. Without a name for the coding, the container's stands alone.
    SF_FORMAT_INFO major{format & SF_FORMAT_TYPEMASK, nullptr, nullptr};
    SF_FORMAT_INFO minor{format & SF_FORMAT_SUBMASK, nullptr, nullptr};
    std::string name = sf_command(nullptr, SFC_GET_FORMAT_INFO, &major, sizeof major) == 0
                           ? major.name
                           : "sound file";
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &minor, sizeof minor) == 0)
        name += std::string(", ") + minor.name;
    return name;
}

constexpr const char *kNotSound = "not a sound file this program reads (WAV, FLAC, AIFF, OGG)";

// What libsndfile said of the file it last refused: a kind it knows but damaged or cut short,
// or nothing (a kind it does not know).
std::string damage()
{
    if (sf_error(nullptr) == SF_ERR_UNRECOGNISED_FORMAT)
        return {};
    std::string said = sf_strerror(nullptr);
    while (!said.empty() && (said.back() == '.' || said.back() == ' '))
        said.pop_back();
    return "a damaged or cut-short sound file (libsndfile: " + said + ")";
}

// 8000 Hz as "8", 44100 Hz as "44.1".
std::string kilohertz(double hz)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", hz / 1000);
    return text;
}

// Why a path that libsndfile refused cannot be read, in the user's terms.
std::string refusal(const std::string &path)
{
    const std::string damaged = damage();
    struct stat status
    {
    };
    if (::stat(path.c_str(), &status) != 0)
        return errno == ENOENT ? "no such file" : std::strerror(errno);
    if (S_ISDIR(status.st_mode))
        return "a folder, not a sound file";
    // Opening it again would wait for another writer, or read on from where libsndfile
    // stopped: it is libsndfile's look back at the start (FLAC, OGG) that failed.
    if (S_ISFIFO(status.st_mode))
        return "a stream (a pipe) that cannot be read from the start again, as this kind of "
               "sound file needs: save it to a file and measure that";
    if (std::FILE *probe = std::fopen(path.c_str(), "rb")) {
        const bool empty = std::fgetc(probe) == EOF;
        std::fclose(probe);
        return empty ? "an empty file" : !damaged.empty() ? damaged : kNotSound;
    }
    return std::string("cannot be read: ") + std::strerror(errno);
}

} // namespace

std::optional<std::string> rateRefusal(double sampleRate, double toneHz, const char *medium)
{
    if (!(sampleRate >= meter::kLowestSampleRate && sampleRate <= meter::kHighestSampleRate))
        return "its sample rate, " + std::to_string(static_cast<long long>(sampleRate)) +
               " Hz, is outside " + kilohertz(meter::kLowestSampleRate) + " to " +
               kilohertz(meter::kHighestSampleRate) + " kHz";
    if (toneHz > 0 && !meter::toneFitsRate(toneHz, sampleRate))
        return "a " + std::to_string(int(toneHz)) + " Hz tone cannot be in " + medium +
               " sampled at " + std::to_string(int(sampleRate)) + " Hz";
    return std::nullopt;
}

std::unique_ptr<SoundFile> SoundFile::open(const std::string &path, std::string &error)
{
    auto handle = std::make_unique<Handle>();
    handle->file = sf_open(path.c_str(), SFM_READ, &handle->info);
    if (!handle->file) {
        error = refusal(path);
        return nullptr;
    }
    return checked(std::move(handle), error);
}

std::unique_ptr<SoundFile> SoundFile::openBytes(std::span<const unsigned char> bytes,
                                                std::string &error)
{
    static SF_VIRTUAL_IO io{
        .get_filelen = [](void *h) { return sf_count_t(static_cast<Handle *>(h)->bytes.size()); },
        .seek =
            [](sf_count_t offset, int whence, void *h) {
                Handle &handle = *static_cast<Handle *>(h);
                const sf_count_t size = sf_count_t(handle.bytes.size());
                const sf_count_t base = whence == SEEK_SET   ? 0
                                        : whence == SEEK_CUR ? handle.at
                                                             : size;
                if (offset < -base || offset > size - base)
                    return sf_count_t(-1);
                return handle.at = base + offset;
            },
        .read =
            [](void *to, sf_count_t count, void *h) {
                Handle &handle = *static_cast<Handle *>(h);
                const sf_count_t n =
                    std::clamp<sf_count_t>(count, 0, sf_count_t(handle.bytes.size()) - handle.at);
                if (n > 0)
                    std::memcpy(to, handle.bytes.data() + handle.at, std::size_t(n));
                handle.at += n;
                return n;
            },
        .write = [](const void *, sf_count_t, void *) { return sf_count_t(0); },
        .tell = [](void *h) { return static_cast<Handle *>(h)->at; },
    };
    auto handle = std::make_unique<Handle>();
    handle->bytes = bytes;
    handle->file = sf_open_virtual(&io, SFM_READ, &handle->info, handle.get());
    if (!handle->file) {
        const std::string damaged = damage();
        error = bytes.empty() ? "an empty file" : !damaged.empty() ? damaged : kNotSound;
        return nullptr;
    }
    return checked(std::move(handle), error);
}

std::unique_ptr<SoundFile> SoundFile::checked(std::unique_ptr<Handle> handle, std::string &error)
{
    const SF_INFO &info = handle->info;
    if (info.frames <= 0 || info.channels <= 0) {
        error = "holds no samples";
        return nullptr;
    }
    if (std::optional<std::string> refused = rateRefusal(info.samplerate, 0, "a recording")) {
        error = *refused;
        return nullptr;
    }
    return std::unique_ptr<SoundFile>(new SoundFile(std::move(handle)));
}

// m_handle is declared before the other members and so is filled first; their initialisers read
// through it.
SoundFile::SoundFile(std::unique_ptr<Handle> handle)
    : m_handle(std::move(handle)), m_rate(m_handle->info.samplerate),
      m_channels(m_handle->info.channels), m_frames(m_handle->info.frames),
      m_format(formatName(m_handle->info.format))
{
}

SoundFile::~SoundFile() = default;

std::size_t SoundFile::read(int channel, std::span<float> out)
{
    if (channel < 0 || channel >= m_channels || out.empty())
        return 0;
    m_interleaved.resize(out.size() * std::size_t(m_channels));
    const sf_count_t got =
        sf_readf_float(m_handle->file, m_interleaved.data(), sf_count_t(out.size()));
    if (got <= 0) {
        if (sf_error(m_handle->file) != SF_ERR_NO_ERROR)
            m_error = sf_strerror(m_handle->file);
        return 0;
    }
    // In a stereo file, frame 3 of channel 1 comes from index 3 * 2 + 1 = 7. After a short read
    // the rest of out is left as it was.
    for (sf_count_t i = 0; i < got; ++i)
        out[std::size_t(i)] =
            m_interleaved[std::size_t(i) * std::size_t(m_channels) + std::size_t(channel)];
    return std::size_t(got);
}

} // namespace audio
