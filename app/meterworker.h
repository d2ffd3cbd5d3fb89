#pragma once

#include "filefeed.h"
#include "liveinput.h"
#include "meter.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

class QTimer;

// The measuring engine and its source, away from the window's thread: it reads a live
// input or a recording into the meter and hands the window plain measurement values by
// signal, as often as a reading can change on screen. A recording is read a chunk at a
// time, each chunk a queued call of its own, so that Stop and Reset are answered between
// chunks; nothing thrown here leaves the worker: it stops and says why.
class MeterWorker : public QObject
{
    Q_OBJECT

public:
    // How often the readings are handed over while live: more than ten times a second.
    static constexpr int kPublishMs = 80;

    explicit MeterWorker(QObject *parent = nullptr);
    ~MeterWorker() override;

    // From any thread: nothing more is read, whatever is still queued for the worker.
    void cancel() { m_cancelled.store(true); }

public slots:
    // Starts reading the named live input (the default for an empty name).
    void startLive(const QString &input, const meter::Settings &wanted);
    // Reads a recording through to its end.
    void startFile(const QString &path, const meter::Settings &wanted);
    // Stops reading; the last readings stay.
    void stop();
    // Starts the readings over, on the same source.
    void reset();
    // New nominal tone, platter speed or tolerance: live, the readings start over with them.
    void setNominal(const meter::Settings &wanted);
    // A new tolerance for what counts as a turn of the pitch, the readings so far kept.
    void setTolerance(double percent);
    // Reads the live input that was lost again, the readings so far kept.
    void resume();

signals:
    // A source is being read: its name and sample rate.
    void started(const QString &source, int sampleRate);
    void measured(const meter::Measurement &measurement);
    // The loudest sample since the last one, 0 to 1.
    void level(double peak);
    // The share of a recording read so far, 0 to 1, while it is read.
    void progress(double share);
    // The readings started over: what was handed over before this is out of date.
    void wasReset();
    // Reading could not start, or stopped short: the reason. What was read stays.
    void failed(const QString &message);
    // A recording was read through. The readings stay.
    void ended();
    // The live input stopped mid-reading: what the user is told. The readings so far stay;
    // the worker resumes by itself when the same input is back (resumed).
    void interrupted(const QString &message);
    void resumed();

private:
    // Runs a step of the work; anything it throws stops the reading and is said instead.
    template<typename Work> void guard(Work work);
    void readChunk();
    void finishFile();
    void restartMeter(const meter::Settings &settings);
    void takeBlock(const std::vector<float> &block, audio::Level level);
    void reopen();
    void publish();

    std::atomic<bool> m_cancelled = false;
    meter::Settings m_settings;
    std::unique_ptr<meter::Meter> m_meter;
    std::unique_ptr<audio::FileFeed> m_feed; // the recording being read, until its end
    QString m_path;
    audio::LiveInput *m_input = nullptr;
    QTimer *m_timer = nullptr;
    QElapsedTimer m_sinceProgress;
    float m_peak = 0;
    bool m_interrupted = false; // the live input was lost, the readings kept for its return
    bool m_fresh = false;       // samples came since the last hand-over
};
