#include "pulsefile.h"

#include "atomicwrite.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <sndfile.h>
#include <vector>

namespace strobeout {

namespace {

// libsndfile writing into memory, so that the atomic writer gets the file's bytes.
struct MemoryFile
{
    QByteArray bytes;
    sf_count_t at = 0;
};

sf_count_t length(void *file)
{
    return static_cast<MemoryFile *>(file)->bytes.size();
}

sf_count_t seek(sf_count_t offset, int whence, void *data)
{
    auto *file = static_cast<MemoryFile *>(data);
    const sf_count_t base = whence == SEEK_CUR ? file->at : whence == SEEK_END ? length(data) : 0;
    file->at = std::max<sf_count_t>(0, base + offset);
    return file->at;
}

sf_count_t read(void *out, sf_count_t count, void *data)
{
    auto *file = static_cast<MemoryFile *>(data);
    const sf_count_t n = std::clamp<sf_count_t>(length(data) - file->at, 0, count);
    std::memcpy(out, file->bytes.constData() + file->at, std::size_t(n));
    file->at += n;
    return n;
}

sf_count_t write(const void *in, sf_count_t count, void *data)
{
    auto *file = static_cast<MemoryFile *>(data);
    if (file->at + count > length(data))
        file->bytes.resize(qsizetype(file->at + count));
    std::memcpy(file->bytes.data() + file->at, in, std::size_t(count));
    file->at += count;
    return count;
}

sf_count_t tell(void *data)
{
    return static_cast<MemoryFile *>(data)->at;
}

constexpr sf_count_t kBlockFrames = 65536;

} // namespace

std::optional<QString> writePulseFile(const QString &path, const timing::PulseTrain &train,
                                      double seconds)
{
    if (const std::optional<QString> why = output::unwritableTarget(path))
        return *why;
    SF_VIRTUAL_IO io{length, seek, read, write, tell};
    MemoryFile memory;
    SF_INFO info{};
    info.samplerate = train.sampleRate();
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *file = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
    if (!file)
        return QString::fromUtf8(sf_strerror(nullptr));
    const auto total = sf_count_t(std::llround(seconds * train.sampleRate()));
    memory.bytes.reserve(qsizetype(total * 2 + 64));
    std::vector<float> block;
    bool written = true;
    for (sf_count_t at = 0; at < total && written; at += kBlockFrames) {
        block.resize(std::size_t(std::min(kBlockFrames, total - at)));
        train.render(at, block);
        written = sf_writef_float(file, block.data(), sf_count_t(block.size())) ==
                  sf_count_t(block.size());
    }
    const QString error = QString::fromUtf8(sf_strerror(file));
    if (sf_close(file) != 0 || !written)
        return error;
    if (const std::optional<output::WriteFailure> failure =
            output::writeFileAtomically(path, memory.bytes))
        return output::describe(*failure);
    return std::nullopt;
}

} // namespace strobeout
