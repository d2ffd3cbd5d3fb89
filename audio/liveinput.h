#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QAudioSource;
class QIODevice;
class QMediaDevices;
class QTimer;

namespace audio {

// An audio input as the sound system names it (on PulseAudio, the source name) and as it
// describes it to a person.
struct InputDevice
{
    QString name;
    QString description;
};

// The inputs the sound system offers now, the default one first.
QList<InputDevice> audioInputs();

// Words for an input that is not there: none at all, or a name that none has, with the
// names there are.
QString noInputText();
QString unknownInputText(const QString &name, const QList<InputDevice> &inputs);
QString vanishedText(const QString &name);

// The peak of a block of samples, and whether it touched full scale.
struct Level
{
    float peak = 0;       // 0 to 1 of full scale
    bool clipped = false; // a sample at full scale, where a clipped input ends up
};
Level levelOf(std::span<const float> samples);

// One channel of a live input, as blocks of float samples. It lives in the thread that
// opens it, which needs an event loop; blocks arrive by signal in that thread.
class LiveInput : public QObject
{
    Q_OBJECT

public:
    explicit LiveInput(QObject *parent = nullptr);
    ~LiveInput() override;

    // Opens the named input (the default one for an empty name) and starts reading its
    // first channel; the words for the fault when it cannot.
    std::optional<QString> open(const QString &name);
    void close();
    bool isOpen() const { return m_source != nullptr; }

    // Of the input opened.
    QString name() const { return m_name; }
    int sampleRate() const { return m_rate; }

signals:
    // Samples of the first channel, -1 to 1, in the order they came.
    void samples(const std::vector<float> &block, audio::Level level);
    // The input stopped for good mid-reading (unplugged, or gone from the sound system):
    // what the user is told. The input is closed by then.
    void lost(const QString &message);

private:
    void readAvailable();
    void sourceStateChanged();
    void inputsChanged();
    void fail(const QString &message, bool readRest);

    std::unique_ptr<QMediaDevices> m_devices;
    std::unique_ptr<QTimer> m_watch; // looks for the input in the sound system's list
    std::unique_ptr<QAudioSource> m_source;
    QIODevice *m_io = nullptr; // owned by m_source
    QString m_name;
    QByteArray m_id;
    int m_rate = 0;
    int m_channels = 1;
    int m_bytesPerSample = 4;
    int m_format = 0;     // QAudioFormat::SampleFormat of the stream
    QByteArray m_pending; // a partial frame left from the last read
};

} // namespace audio
