#pragma once

#include "liveinput.h"
#include "meter.h"

#include <QObject>
#include <QString>
#include <memory>

class QTimer;

// The measuring engine and its source, away from the window's thread: it reads a live
// input or a recording into the meter and hands the window plain measurement values by
// signal, as often as a reading can change on screen.
class MeterWorker : public QObject
{
    Q_OBJECT

public:
    // How often the readings are handed over while live: more than ten times a second.
    static constexpr int kPublishMs = 80;

    explicit MeterWorker(QObject *parent = nullptr);
    ~MeterWorker() override;

public slots:
    // Starts reading the named live input (the default for an empty name).
    void startLive(const QString &input, double toneHz, double rpm);
    // Reads a recording through to its end.
    void startFile(const QString &path, double toneHz, double rpm);
    // Stops reading; the last readings stay.
    void stop();
    // Starts the readings over, on the same source.
    void reset();
    // New nominal tone and platter speed: the readings start over with them.
    void setNominal(double toneHz, double rpm);

signals:
    // A source is being read: its name and sample rate.
    void started(const QString &source, int sampleRate);
    void measured(const meter::Measurement &measurement);
    // The loudest sample since the last one, 0 to 1, and whether the input clipped.
    void level(double peak, bool clipped);
    // The readings started over: what was handed over before this is out of date.
    void wasReset();
    // Reading could not start: the reason.
    void failed(const QString &message);
    // The source ended: a recording read through (an empty message), or a live input gone
    // away (what the user is told). The readings so far stay.
    void ended(const QString &message);

private:
    void restartMeter(int sampleRate);
    void takeBlock(const std::vector<float> &block, audio::Level level);
    void publish();

    meter::Settings m_settings;
    std::unique_ptr<meter::Meter> m_meter;
    audio::LiveInput *m_input = nullptr;
    QTimer *m_timer = nullptr;
    audio::Level m_level;
    bool m_fresh = false; // samples came since the last hand-over
};
