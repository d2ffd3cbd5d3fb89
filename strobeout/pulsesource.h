#pragma once

#include "pulsetrain.h"
#include "referenceclock.h"
#include "sampleclock.h"

#include <QAudioFormat>
#include <QIODevice>
#include <vector>

namespace strobeout {

// The pulse train as a stream of audio frames, every channel alike, for an output that
// pulls them; each pull counted against the reference clock.
class PulseSource : public QIODevice
{
    Q_OBJECT

public:
    // Frames of `train` in `format`, `frames` of them (0: without end).
    PulseSource(const timing::PulseTrain &train, const QAudioFormat &format, std::int64_t frames,
                const timing::ReferenceClock &reference);

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    bool atEnd() const override { return ended(); }

    bool ended() const { return m_total > 0 && m_next >= m_total; }
    const timing::SampleClockFit &fit() const { return m_fit; }
    // Reference time of the last pull, 0 before the first.
    double lastPull() const { return m_lastPull; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    timing::PulseTrain m_train;
    QAudioFormat m_format;
    std::int64_t m_total;
    std::int64_t m_next = 0;
    const timing::ReferenceClock &m_reference;
    timing::SampleClockFit m_fit;
    double m_lastPull = 0;
    std::vector<float> m_block;
};

} // namespace strobeout
