#include "liveinput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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
// How long a listed input may send nothing before it counts as stopped. A source sends
// blocks every few tens of milliseconds, silence included, so this is no pause in the music.
constexpr int kSilentMs = 3000;
// How often a lost input is looked for after the loss.
constexpr int kReturnMs = 500;

// Whether something accepts connections on the Unix socket at path.
bool answers(const QByteArray &path)
{
    sockaddr_un address{};
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;
    const bool connected =
        ::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(socket);
    return connected;
}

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
        // After a server restart Qt lists an input again beside its entry from before.
        if (std::any_of(inputs.begin(), inputs.end(),
                        [&](const InputDevice &known) { return known.name == input.name; }))
            continue;
        if (device == preferred)
            inputs.prepend(input);
        else
            inputs.append(input);
    }
    return inputs;
}

bool soundServerRunning()
{
    // PULSE_SERVER lists servers, each "unix:PATH", a bare path, or a network address; one
    // over the network cannot be probed cheaply and is taken to be there.
    const QByteArray servers = qgetenv("PULSE_SERVER");
    if (!servers.trimmed().isEmpty()) {
        for (QByteArray server : servers.simplified().split(' ')) {
            if (server.startsWith('{')) // "{machine id}" before the address
                server = server.mid(server.indexOf('}') + 1);
            if (server.startsWith("unix:"))
                server = server.mid(5);
            if (!server.startsWith('/') || answers(server))
                return true;
        }
        return false;
    }
    const QByteArray runtime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")
                                   ? qgetenv("XDG_RUNTIME_DIR")
                                   : "/run/user/" + QByteArray::number(::getuid());
    return answers(runtime + "/pulse/native") || answers("/run/pulse/native");
}

QString noInputText()
{
    if (!soundServerRunning())
        return QStringLiteral("no sound server is running");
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

QString lossText(Loss loss, const QString &name)
{
    switch (loss) {
    case Loss::ServerGone:
        return QStringLiteral("the sound server stopped mid-measurement: the readings are those "
                              "up to then");
    case Loss::InputGone:
        return vanishedText(name);
    case Loss::Silent:
        return QStringLiteral("the audio input \"%1\" sent nothing for %2 s (is another program "
                              "using it?): the readings are those up to then")
            .arg(name)
            .arg(kSilentMs / 1000);
    case Loss::Failed:
        break;
    }
    return QStringLiteral("the audio input \"%1\" failed mid-measurement: the readings are "
                          "those up to then")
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

namespace {

// Float at 48 kHz where the input takes it, else what it prefers.
QAudioFormat formatFor(const QAudioDevice &device)
{
    QAudioFormat format = device.preferredFormat();
    if (format.sampleRate() != kPreferredRate && device.minimumSampleRate() <= kPreferredRate &&
        device.maximumSampleRate() >= kPreferredRate)
        format.setSampleRate(kPreferredRate);
    if (format.channelCount() < 1)
        format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Float);
    if (!device.isFormatSupported(format))
        format = device.preferredFormat();
    return format;
}

std::optional<QAudioDevice> listedInput(const QByteArray &id)
{
    const QList<QAudioDevice> devices = QMediaDevices::audioInputs();
    const auto found = std::find_if(devices.begin(), devices.end(),
                                    [&](const QAudioDevice &d) { return d.id() == id; });
    return found == devices.end() ? std::nullopt : std::optional(*found);
}

} // namespace

LiveInput::LiveInput(QObject *parent)
    : QObject(parent), m_devices(new QMediaDevices(this)), m_watch(new QTimer(this)),
      m_returnWatch(new QTimer(this))
{
    m_watch->setInterval(kWatchMs);
    m_returnWatch->setInterval(kReturnMs);
    connect(m_watch, &QTimer::timeout, this, [this] {
        inputsChanged();
        checkFlow();
    });
    connect(m_returnWatch, &QTimer::timeout, this, &LiveInput::checkReturn);
    connect(m_devices, &QMediaDevices::audioInputsChanged, this, [this] {
        if (m_source)
            inputsChanged();
        else
            checkReturn();
    });
}

LiveInput::~LiveInput()
{
    close();
}

std::optional<QString> LiveInput::open(const QString &name)
{
    close();
    const QList<QAudioDevice> devices = QMediaDevices::audioInputs();
    if (devices.isEmpty())
        return name.isEmpty() || !soundServerRunning() ? noInputText() : unknownInputText(name, {});
    QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (!name.isEmpty()) {
        const auto found = std::find_if(devices.begin(), devices.end(), [&](const auto &d) {
            return QString::fromUtf8(d.id()) == name;
        });
        if (found == devices.end())
            return unknownInputText(name, audioInputs());
        device = *found;
    }
    if (device.isNull())
        device = devices.front();

    const QAudioFormat format = formatFor(device);
    auto source = std::make_unique<QAudioSource>(device, format);
    QIODevice *io = source->start();
    if (!io || source->error() != QAudio::NoError) {
        // Qt keeps the list of a sound server that has gone: only the opening tells.
        if (!soundServerRunning())
            return noInputText();
        return QStringLiteral("the audio input \"%1\" cannot be opened")
            .arg(QString::fromUtf8(device.id()));
    }
    m_source = std::move(source);
    m_io = io;
    m_name = QString::fromUtf8(device.id());
    m_id = device.id();
    m_rate = format.sampleRate();
    m_channels = std::max(1, format.channelCount());
    m_bytesPerSample = std::max(1, format.bytesPerSample());
    m_format = format.sampleFormat();
    m_pending.clear();
    m_sinceSamples.invalidate();

    connect(m_source.get(), &QAudioSource::stateChanged, this, &LiveInput::sourceStateChanged);
    connect(m_io, &QIODevice::readyRead, this, &LiveInput::readAvailable);
    m_watch->start();
    return std::nullopt;
}

void LiveInput::close()
{
    stopSource();
    m_returnWatch->stop();
}

void LiveInput::stopSource()
{
    m_losing = false;
    m_watch->stop();
    if (!m_source)
        return;
    m_source->disconnect(this);
    if (m_io)
        m_io->disconnect(this);
    m_source->stop();
    m_io = nullptr;
    if (m_delivering) // called from a handler of samples: the source is still on the stack
        m_source.release()->deleteLater();
    else
        m_source.reset();
}

void LiveInput::readAvailable()
{
    if (!m_io) // the source has let go of it
        return;
    m_pending += m_io->readAll();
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
    m_sinceSamples.start();
    const Level level = levelOf(block);
    m_delivering = true;
    emit samples(block, level);
    m_delivering = false;
}

void LiveInput::sourceStateChanged()
{
    if (!m_source || m_source->state() != QAudio::StoppedState ||
        m_source->error() == QAudio::NoError)
        return;
    // The PulseAudio backend stops with a fatal error when its connection to the server
    // fails, having deleted the device it reads through first.
    loseLater(m_source->error() == QAudio::FatalError ? Loss::ServerGone : Loss::Failed);
}

void LiveInput::inputsChanged()
{
    if (m_source && !listedInput(m_id))
        loseLater(Loss::InputGone);
}

void LiveInput::checkFlow()
{
    if (m_source && m_sinceSamples.isValid() && m_sinceSamples.elapsed() > kSilentMs)
        loseLater(Loss::Silent);
}

// Signals that tell of a loss come from the source, its device or the watch: the source is
// stopped and deleted after they have returned, never inside them.
void LiveInput::loseLater(Loss loss)
{
    if (m_losing || !m_source)
        return;
    m_losing = true;
    QMetaObject::invokeMethod(
        this, [this, loss] { lose(loss); }, Qt::QueuedConnection);
}

void LiveInput::lose(Loss loss)
{
    if (!m_losing || !m_source)
        return;
    // What came before the end still counts; from an input that left the list, what is
    // waiting may be from the one the server moved the stream to.
    if (loss != Loss::InputGone)
        readAvailable();
    if (!m_source) // closed by a handler of those samples
        return;
    const QString name = m_name;
    stopSource();
    m_lost = loss;
    watchForReturn();
    emit lost(lossText(loss, name), loss);
}

void LiveInput::watchForReturn()
{
    m_returnWatch->start();
}

bool LiveInput::isWatching() const
{
    return m_returnWatch->isActive();
}

void LiveInput::checkReturn()
{
    if (m_source || !isWatching())
        return;
    const std::optional<QAudioDevice> device = listedInput(m_id);
    if (!device || (m_lost == Loss::ServerGone && !soundServerRunning()))
        return;
    // Qt keeps listing the inputs of a server that has gone, and takes a while to connect to
    // the one that replaces it: the input is back when it opens.
    {
        QAudioSource trial(*device, formatFor(*device));
        const QIODevice *io = trial.start();
        const bool opens = io && trial.error() == QAudio::NoError;
        trial.stop();
        if (!opens)
            return;
    }
    m_returnWatch->stop();
    emit returned();
}

} // namespace audio
