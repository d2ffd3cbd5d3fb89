#include "pulseplayer.h"

#include "pulsesource.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace strobeout {

namespace {

// How often the output is looked at: in the sound system's list (PulseAudio moves the
// stream of a sink that goes away to another one without a word), and for frames taken.
constexpr int kWatchMs = 200;
// An output that takes no frames for this long has stopped: a sound server that ends
// takes its streams with it and Qt says nothing of it.
constexpr double kStallSeconds = 2.0;
// Beyond the output's buffer, how long the last frames may take to be heard.
constexpr double kDrainMarginSeconds = 0.5;

} // namespace

QList<OutputDevice> audioOutputs()
{
    QList<OutputDevice> outputs;
    const QAudioDevice preferred = QMediaDevices::defaultAudioOutput();
    for (const QAudioDevice &device : QMediaDevices::audioOutputs()) {
        OutputDevice output{QString::fromUtf8(device.id()), device.description()};
        if (device == preferred)
            outputs.prepend(output);
        else
            outputs.append(output);
    }
    return outputs;
}

QString noOutputText()
{
    return QStringLiteral("no audio output: the sound system offers none (is a sound card "
                          "connected?)");
}

QString unknownOutputText(const QString &name, const QList<OutputDevice> &outputs)
{
    if (outputs.isEmpty())
        return QStringLiteral("no audio output called \"%1\": the sound system offers none")
            .arg(name);
    QStringList names;
    for (const OutputDevice &output : outputs)
        names.append(output.name);
    return QStringLiteral("no audio output called \"%1\"; the outputs are: %2")
        .arg(name, names.join(QStringLiteral(", ")));
}

QString vanishedOutputText(const QString &name)
{
    return QStringLiteral("the audio output \"%1\" went away mid-run: the strobe stopped")
        .arg(name);
}

PulsePlayer::PulsePlayer(QObject *parent) : QObject(parent) {}

PulsePlayer::~PulsePlayer()
{
    stop();
}

std::optional<QString> PulsePlayer::start(const QString &output, const PlaySettings &settings)
{
    stop();
    const QList<QAudioDevice> devices = QMediaDevices::audioOutputs();
    if (devices.isEmpty())
        return output.isEmpty() ? noOutputText() : unknownOutputText(output, {});
    QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (!output.isEmpty()) {
        const auto found = std::find_if(devices.begin(), devices.end(), [&](const auto &d) {
            return QString::fromUtf8(d.id()) == output;
        });
        if (found == devices.end())
            return unknownOutputText(output, audioOutputs());
        device = *found;
    }
    if (device.isNull())
        device = devices.front();

    QAudioFormat format = device.preferredFormat();
    if (settings.sampleRate > 0)
        format.setSampleRate(settings.sampleRate);
    if (format.channelCount() < 1)
        format.setChannelCount(2);
    QAudioFormat asFloat = format;
    asFloat.setSampleFormat(QAudioFormat::Float);
    if (device.isFormatSupported(asFloat))
        format = asFloat;
    if (!device.isFormatSupported(format))
        return QStringLiteral("the audio output \"%1\" cannot play at %2 Hz")
            .arg(QString::fromUtf8(device.id()))
            .arg(format.sampleRate());
    if (format.sampleRate() < timing::kMinSampleRate ||
        format.sampleRate() > timing::kMaxSampleRate)
        return QStringLiteral("the audio output \"%1\" plays at %2 Hz, outside %3 to %4 Hz")
            .arg(QString::fromUtf8(device.id()))
            .arg(format.sampleRate())
            .arg(timing::kMinSampleRate)
            .arg(timing::kMaxSampleRate);

    m_reference = timing::ReferenceClock::chosen();
    m_name = QString::fromUtf8(device.id());
    m_description = device.description();
    m_id = device.id();
    m_rate = format.sampleRate();
    m_endedAt = 0;
    const auto frames = std::int64_t(std::llround(settings.seconds * m_rate));
    m_source = std::make_unique<PulseSource>(
        timing::PulseTrain(settings.rate, settings.pulseMs, m_rate), format, frames, m_reference);
    m_sink = std::make_unique<QAudioSink>(device, format);
    connect(m_sink.get(), &QAudioSink::stateChanged, this, &PulsePlayer::sinkStateChanged);
    m_sink->start(m_source.get());
    if (m_sink->error() != QAudio::NoError) {
        const QString failed = m_name;
        stop();
        return QStringLiteral("the audio output \"%1\" cannot be opened").arg(failed);
    }
    m_lastPull = m_reference.now();
    m_watch = std::make_unique<QTimer>();
    connect(m_watch.get(), &QTimer::timeout, this, &PulsePlayer::watch);
    m_watch->start(kWatchMs);
    return std::nullopt;
}

void PulsePlayer::stop()
{
    if (m_sink) {
        m_sink->disconnect(this);
        m_sink->stop();
    }
    m_watch.reset();
    m_sink.reset();
    // The source stays for its clock reading until the next start.
}

std::optional<timing::ClockReading> PulsePlayer::clock() const
{
    if (!m_source)
        return std::nullopt;
    return m_source->fit().reading();
}

void PulsePlayer::watch()
{
    if (!m_sink)
        return;
    const double now = m_reference.now();
    if (m_source->ended()) {
        if (m_endedAt == 0) {
            m_endedAt = now;
            m_bufferSeconds = double(m_sink->bufferSize()) /
                              std::max(1, m_sink->format().bytesPerFrame()) / m_rate;
        }
        if (now - m_endedAt > m_bufferSeconds + kDrainMarginSeconds)
            end();
        return;
    }
    const QList<QAudioDevice> devices = QMediaDevices::audioOutputs();
    const bool present = std::any_of(devices.begin(), devices.end(),
                                     [this](const QAudioDevice &d) { return d.id() == m_id; });
    const double last = std::max(m_lastPull, m_source->lastPull());
    if (!present || now - last > kStallSeconds)
        fail(vanishedOutputText(m_name));
}

void PulsePlayer::sinkStateChanged()
{
    if (!m_sink)
        return;
    // Once the train has all gone, the output runs dry as it should; watch() ends the run
    // when the last frames have been heard.
    if (m_sink->state() == QAudio::StoppedState && m_sink->error() != QAudio::NoError &&
        !m_source->ended())
        fail(vanishedOutputText(m_name));
}

void PulsePlayer::fail(const QString &message)
{
    if (!m_sink)
        return;
    stop();
    emit lost(message);
}

void PulsePlayer::end()
{
    if (!m_sink)
        return;
    stop();
    emit finished();
}

} // namespace strobeout
