#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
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

// Whether a sound server answers where its clients look for it (PULSE_SERVER, or the
// socket in XDG_RUNTIME_DIR): without one the sound system's lists say nothing true.
bool soundServerRunning();

// Words for an input that is not there: none at all (or no sound server), or a name that
// none has, with the names there are.
QString noInputText();
QString unknownInputText(const QString &name, const QList<InputDevice> &inputs);
QString vanishedText(const QString &name);

// Why a live input stopped mid-reading.
enum class Loss {
    ServerGone, // the sound server went away
    InputGone,  // the input left the sound system's list (unplugged, its module unloaded)
    Silent,     // the input is listed but sends nothing (suspended, or taken by another program)
    Failed,     // the sound system reported an error on the stream
};
// The words for a loss of the input called name.
QString lossText(Loss loss, const QString &name);

// The peak of a block of samples, and whether it touched full scale.
struct Level
{
    float peak = 0;       // 0 to 1 of full scale
    bool clipped = false; // a sample at full scale, where a clipped input ends up
};
Level levelOf(std::span<const float> samples);

// One channel of a live input, as blocks of float samples. It lives in the thread that
// opens it, which needs an event loop; blocks arrive by signal in that thread.
//
// When the input stops mid-reading (lost), what came before is delivered first and the input
// is closed; it then watches for the same input to come back and says so once (returned),
// so that the caller can offer to resume or resume by itself with open(name()). close() ends
// the watch; open() starts afresh.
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
    // Looking for the input lost, to say when it is back.
    bool isWatching() const;

    // Of the input opened.
    QString name() const { return m_name; }
    int sampleRate() const { return m_rate; }

signals:
    // Samples of the first channel, -1 to 1, in the order they came.
    void samples(const std::vector<float> &block, audio::Level level);
    // The input stopped mid-reading: what the user is told, and why. The input is closed by
    // then; the samples that came before it stopped have all been delivered.
    void lost(const QString &message, audio::Loss loss);
    // The input lost is back in the sound system and opens again: open(name()) resumes.
    void returned();

private:
    void readAvailable();
    void sourceStateChanged();
    void inputsChanged();
    void checkFlow();
    void loseLater(Loss loss);
    void lose(Loss loss);
    void stopSource();
    void watchForReturn();
    void checkReturn();

    // Children, so that they move with the input to its thread; stopped, never deleted, so
    // that a handler of a signal they set off may close or open the input.
    QMediaDevices *m_devices = nullptr;
    QTimer *m_watch = nullptr;       // looks for the input in the list and for its samples
    QTimer *m_returnWatch = nullptr; // after a loss, for the input coming back
    std::unique_ptr<QAudioSource> m_source;
    // Owned by m_source, which deletes it when the sound server goes, before it says so.
    QPointer<QIODevice> m_io;
    bool m_losing = false;        // a loss is on its way, handled out of the signal that told of it
    bool m_delivering = false;    // inside the samples signal
    Loss m_lost = Loss::Failed;   // the last loss, while watching for the input's return
    QElapsedTimer m_sinceSamples; // since samples last came; invalid before the first
    QString m_name;
    QByteArray m_id;
    int m_rate = 0;
    int m_channels = 1;
    int m_bytesPerSample = 4;
    int m_format = 0;     // QAudioFormat::SampleFormat of the stream
    QByteArray m_pending; // a partial frame left from the last read
};

} // namespace audio
