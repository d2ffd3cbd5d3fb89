/*
 * Turns a sound input into blocks of float samples from its first channel, and holds the words for
 * its faults. open() picks a device and a format and starts the stream and a timer; readyRead then
 * leads to readAvailable(), which cuts the bytes into whole frames, measures their level and emits
 * both. Losses seen in the stream's state or in the device list meet in fail(), which closes the
 * input before it emits lost(). open() closes what was open before, so one object runs one stream
 * at most.
 */
#include "liveinput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace audio {

namespace {

// The rate asked for where the input offers a choice: the measuring engine reads any, and
// 48 kHz is what sound cards run at natively.
constexpr int kPreferredRate = 48000;
// A sample this close to full scale is taken as clipped: integer inputs stop one step short
// of 1.0, and a converter that clips lands there.
constexpr float kClipLevel = 0.999f;
// How often the sound system's list is looked at for the input. PulseAudio moves the
// stream of a source that goes away to another source without a word, and Qt 6.4 sends no
// audioInputsChanged for it, so the list is what tells.
constexpr int kWatchMs = 200;

// One sample as a float with full scale at ±1. The bytes sit at any offset in a byte array, so the
// wider types are copied out with memcpy: a cast pointer could be misaligned. Int16 -16384 gives
// -0.5; UInt8 is centred on 128, so 0 gives -1 and 255 about 0.992. A format not listed reads as
// silence.
float sampleAt(const char *p, QAudioFormat::SampleFormat format)
{
    switch (format) {
    case QAudioFormat::UInt8:
        return (float(*reinterpret_cast<const unsigned char *>(p)) - 128.f) / 128.f;
    case QAudioFormat::Int16: {
        qint16 v;
        std::memcpy(&v, p, sizeof v);
        return float(v) / 32768.f;
    }
    case QAudioFormat::Int32: {
        qint32 v;
        std::memcpy(&v, p, sizeof v);
        return float(double(v) / 2147483648.0);
    }
    case QAudioFormat::Float: {
        float v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    default:
        return 0;
    }
}

} // namespace

QList<InputDevice> audioInputs()
{
    QList<InputDevice> inputs;
    const QAudioDevice preferred = QMediaDevices::defaultAudioInput();
    for (const QAudioDevice &device : QMediaDevices::audioInputs()) {
        InputDevice input{QString::fromUtf8(device.id()), device.description()};
        if (device == preferred)
            inputs.prepend(input);
        else
            inputs.append(input);
    }
    return inputs;
}

QString noInputText()
{
    return QStringLiteral("no audio input: the sound system offers none (is a sound card or a "
                          "line input connected?)");
}

QString unknownInputText(const QString &name, const QList<InputDevice> &inputs)
{
    if (inputs.isEmpty())
        return QStringLiteral("no audio input called \"%1\": the sound system offers none")
            .arg(name);
    QStringList names;
    for (const InputDevice &input : inputs)
        names.append(input.name);
    return QStringLiteral("no audio input called \"%1\"; the inputs are: %2")
        .arg(name, names.join(QStringLiteral(", ")));
}

QString vanishedText(const QString &name)
{
    return QStringLiteral("the audio input \"%1\" went away mid-measurement: the readings "
                          "are those up to then")
        .arg(name);
}

// The largest Int16 sample, 32767 / 32768, is about 0.99997 and counts as clipped; 0.99 does not.
// Float samples can go past 1, hence the cap on the peak. An empty block gives 0 and no clipping.
Level levelOf(std::span<const float> samples)
{
    Level level;
    for (float s : samples)
        level.peak = std::max(level.peak, std::abs(s));
    level.clipped = level.peak >= kClipLevel;
    level.peak = std::min(level.peak, 1.f);
    return level;
}

LiveInput::LiveInput(QObject *parent) : QObject(parent) {}

LiveInput::~LiveInput()
{
    close();
}

std::optional<QString> LiveInput::open(const QString &name)
{
    close();
    const QList<QAudioDevice> devices = QMediaDevices::audioInputs();
    if (devices.isEmpty())
        return name.isEmpty() ? noInputText() : unknownInputText(name, {});
    QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (!name.isEmpty()) {
        const auto found = std::find_if(devices.begin(), devices.end(), [&](const auto &d) {
            return QString::fromUtf8(d.id()) == name;
        });
        if (found == devices.end())
            return unknownInputText(name, audioInputs());
        device = *found;
    }
    // There can be inputs in the list and still no default; the first listed then stands in.
    if (device.isNull())
        device = devices.front();

    QAudioFormat format = device.preferredFormat();
    // The rate is changed only where the device's range holds 48000: one that goes from 8000 to
    // 44100 keeps its own.
    if (format.sampleRate() != kPreferredRate && device.minimumSampleRate() <= kPreferredRate &&
        device.maximumSampleRate() >= kPreferredRate)
        format.setSampleRate(kPreferredRate);
    if (format.channelCount() < 1)
        format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Float);
    // Going back to the preferred format drops the changes above, the rate too, so the fields
    // below are taken from the format finally used.
    if (!device.isFormatSupported(format))
        format = device.preferredFormat();

    m_source = std::make_unique<QAudioSource>(device, format);
    m_name = QString::fromUtf8(device.id());
    m_id = device.id();
    m_rate = format.sampleRate();
    m_channels = std::max(1, format.channelCount());
    // With both factors at least 1, the frame size that readAvailable() divides by cannot be 0.
    m_bytesPerSample = std::max(1, format.bytesPerSample());
    m_format = format.sampleFormat();
    // A partial frame left by an earlier stream would shift the samples of this one.
    m_pending.clear();

    m_devices = std::make_unique<QMediaDevices>();
    connect(m_devices.get(), &QMediaDevices::audioInputsChanged, this, &LiveInput::inputsChanged);
    connect(m_source.get(), &QAudioSource::stateChanged, this, &LiveInput::sourceStateChanged);
    m_io = m_source->start();
    if (!m_io || m_source->error() != QAudio::NoError) {
        const QString failed = m_name;
        close();
        return QStringLiteral("the audio input \"%1\" cannot be opened").arg(failed);
    }
    connect(m_io, &QIODevice::readyRead, this, &LiveInput::readAvailable);
    m_watch = std::make_unique<QTimer>();
    connect(m_watch.get(), &QTimer::timeout, this, &LiveInput::inputsChanged);
    m_watch->start(kWatchMs);
    return std::nullopt;
}

void LiveInput::close()
{
    if (m_source) {
        // The signals are cut first, so that a stop made on purpose does not come back through
        // sourceStateChanged(). m_io belongs to the source and is set to null before the source
        // goes.
        m_source->disconnect(this);
        if (m_io)
            m_io->disconnect(this);
        m_source->stop();
    }
    m_io = nullptr;
    m_watch.reset();
    m_source.reset();
    m_devices.reset();
}

void LiveInput::readAvailable()
{
    if (!m_io)
        return;
    m_pending += m_io->readAll();
    // A read can end inside a frame. With 2 channels of 4 bytes a frame is 8 bytes: 20 waiting
    // bytes give 2 frames, and the last 4 stay in m_pending for the next read.
    const qsizetype frameBytes = qsizetype(m_channels) * m_bytesPerSample;
    const qsizetype frames = m_pending.size() / frameBytes;
    if (frames == 0)
        return;
    std::vector<float> block(static_cast<std::size_t>(frames));
    const auto format = QAudioFormat::SampleFormat(m_format);
    const char *data = m_pending.constData();
    for (qsizetype i = 0; i < frames; ++i)
        block[std::size_t(i)] = sampleAt(data + i * frameBytes, format);
    m_pending.remove(0, frames * frameBytes);
    const Level level = levelOf(block);
    emit samples(block, level);
}

void LiveInput::sourceStateChanged()
{
    // A source also stops without an error; that is not taken for a loss.
    if (m_source && m_source->state() == QAudio::StoppedState &&
        m_source->error() != QAudio::NoError)
        fail(vanishedText(m_name), true);
}

void LiveInput::inputsChanged()
{
    const QList<QAudioDevice> devices = QMediaDevices::audioInputs();
    const bool present = std::any_of(devices.begin(), devices.end(),
                                     [this](const QAudioDevice &d) { return d.id() == m_id; });
    if (!present) // what is waiting may be from the source the stream was moved to
        fail(vanishedText(m_name), false);
}

void LiveInput::fail(const QString &message, bool readRest)
{
    // The timer, the list's signal and the stream's state can all report one loss: the first
    // closes the source, and later ones end here.
    if (!m_source)
        return;
    if (readRest) // what came before the end still counts
        readAvailable();
    // Closing drops m_io, so the rest is read before it; lost() comes after it, so that a slot
    // finds isOpen() false.
    close();
    emit lost(message);
}

} // namespace audio
