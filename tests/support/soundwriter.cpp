#include "soundwriter.h"

bool writeSound(const std::string &path, int format, int rate,
                const std::vector<std::vector<float>> &channels)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = int(channels.size());
    info.format = format;
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    const std::size_t frames = channels.empty() ? 0 : channels[0].size();
    std::vector<float> interleaved(frames * channels.size());
    for (std::size_t i = 0; i < frames; ++i)
        for (std::size_t c = 0; c < channels.size(); ++c)
            interleaved[i * channels.size() + c] = channels[c][i];
    const bool written =
        sf_writef_float(file, interleaved.data(), sf_count_t(frames)) == sf_count_t(frames);
    return sf_close(file) == 0 && written;
}

bool writeWav(const std::string &path, const std::vector<float> &samples, int rate)
{
    return writeSound(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, rate, {samples});
}
