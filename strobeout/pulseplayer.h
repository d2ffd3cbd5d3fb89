#pragma once

#include "referenceclock.h"
#include "sampleclock.h"

#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class QAudioSink;
class QTimer;

namespace strobeout {

class PulseSource;

// An audio output as the sound system names it (on PulseAudio, the sink name) and as it
// describes it to a person.
struct OutputDevice
{
    QString name;
    QString description;
};

// The outputs the sound system offers now, the default one first.
QList<OutputDevice> audioOutputs();

// What to play: the train, at a sample rate (0: the output's own), for so long (0: until
// stopped).
struct PlaySettings
{
    double rate = 0;
    double pulseMs = 0;
    int sampleRate = 0;
    double seconds = 0;
};

// Plays a pulse train to an audio output through Qt Multimedia and measures the output's
// sample clock as it plays: the frames the output takes, counted against the reference
// clock. Lives in the thread that starts it, which needs an event loop.
class PulsePlayer : public QObject
{
    Q_OBJECT

public:
    explicit PulsePlayer(QObject *parent = nullptr);
    ~PulsePlayer() override;

    // Starts playing to the named output (the default one for an empty name); the words for
    // the fault when it cannot. The settings must make a train (timing::pulseRefusal).
    std::optional<QString> start(const QString &output, const PlaySettings &settings);
    void stop();
    bool isPlaying() const { return m_sink != nullptr; }

    // Of the output started last.
    QString outputName() const { return m_name; }
    QString outputDescription() const { return m_description; }
    int sampleRate() const { return m_rate; }
    // The output's clock as measured so far, and what against.
    std::optional<timing::ClockReading> clock() const;
    const timing::ReferenceClock &reference() const { return m_reference; }

signals:
    // Everything asked for has been played; the output is closed by then.
    void finished();
    // The output stopped for good mid-run (unplugged, or the sound system gone): what the
    // user is told. The output is closed by then.
    void lost(const QString &message);

private:
    void watch();
    void sinkStateChanged();
    void fail(const QString &message);
    void end();

    timing::ReferenceClock m_reference = timing::ReferenceClock::chosen();
    std::unique_ptr<PulseSource> m_source;
    std::unique_ptr<QAudioSink> m_sink;
    std::unique_ptr<QTimer> m_watch;
    QString m_name;
    QString m_description;
    QByteArray m_id;
    int m_rate = 0;
    double m_lastPull = 0;      // reference time the output last took frames
    double m_endedAt = 0;       // reference time the train's last frame went, 0 before
    double m_bufferSeconds = 0; // what the output holds, played after the last frame went
};

// Words for an output that is not there: none at all, or a name that none has, with the
// names there are; and for one that went away mid-run.
QString noOutputText();
QString unknownOutputText(const QString &name, const QList<OutputDevice> &outputs);
QString vanishedOutputText(const QString &name);

} // namespace strobeout
