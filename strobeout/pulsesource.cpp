#include "pulsesource.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace strobeout {

namespace {

template<typename T> void store(char *at, T value)
{
    std::memcpy(at, &value, sizeof value);
}

void encode(float sample, QAudioFormat::SampleFormat format, char *at)
{
    switch (format) {
    case QAudioFormat::UInt8:
        store(at, static_cast<unsigned char>(128 + int(sample * 127)));
        break;
    case QAudioFormat::Int16:
        store(at, static_cast<qint16>(sample * std::numeric_limits<qint16>::max()));
        break;
    case QAudioFormat::Int32:
        store(at, static_cast<qint32>(double(sample) * std::numeric_limits<qint32>::max()));
        break;
    default:
        store(at, sample);
        break;
    }
}

} // namespace

PulseSource::PulseSource(const timing::PulseTrain &train, const QAudioFormat &format,
                         std::int64_t frames, const timing::ReferenceClock &reference)
    : m_train(train), m_format(format), m_total(frames), m_reference(reference),
      m_fit(train.sampleRate())
{
    open(QIODevice::ReadOnly);
}

qint64 PulseSource::bytesAvailable() const
{
    const qint64 frame = m_format.bytesPerFrame();
    const qint64 left = m_total > 0 ? (m_total - m_next) * frame : qint64(1) << 30;
    return left + QIODevice::bytesAvailable();
}

qint64 PulseSource::readData(char *data, qint64 maxSize)
{
    const int frameBytes = m_format.bytesPerFrame();
    std::int64_t frames = maxSize / frameBytes;
    if (m_total > 0)
        frames = std::min(frames, m_total - m_next);
    if (frames <= 0)
        return 0;
    m_block.resize(std::size_t(frames));
    m_train.render(m_next, m_block);
    const int channels = m_format.channelCount();
    const int sampleBytes = m_format.bytesPerSample();
    const QAudioFormat::SampleFormat format = m_format.sampleFormat();
    char *at = data;
    for (const float sample : m_block)
        for (int c = 0; c < channels; ++c, at += sampleBytes)
            encode(sample, format, at);
    m_next += frames;
    m_lastPull = m_reference.now();
    m_fit.add(m_lastPull, m_next);
    return frames * frameBytes;
}

} // namespace strobeout
