/*
 * Feeds a meter from a live input or a recording and hands its measurements out by signal. Both
 * kinds of start stop the current source, store the nominal values, open the new source and then
 * build a new meter for its sample rate. Live blocks only fill the meter and mark it fresh, and
 * the timer publishes at its own pace; a recording is pushed through in one loop and published
 * once at the end.
 */
#include "meterworker.h"

#include "soundfile.h"

#include <QFile>
#include <QTimer>
#include <span>

namespace {
constexpr std::size_t kFileBlock = 16384; // frames read from a recording at a time
} // namespace

MeterWorker::MeterWorker(QObject *parent)
    : QObject(parent), m_input(new audio::LiveInput(this)), m_timer(new QTimer(this))
{
    m_timer->setInterval(kPublishMs);
    connect(m_timer, &QTimer::timeout, this, &MeterWorker::publish);
    connect(m_input, &audio::LiveInput::samples, this, &MeterWorker::takeBlock);
    // The last partial interval is published before the end is announced, so the final readings
    // include the samples that came after the last timer tick.
    connect(m_input, &audio::LiveInput::lost, this, [this](const QString &message) {
        m_timer->stop();
        publish();
        emit ended(message);
    });
}

MeterWorker::~MeterWorker() = default;

void MeterWorker::restartMeter(int sampleRate)
{
    m_settings.sampleRate = sampleRate;
    // The settings are handed over when the meter is built, so a changed rate or nominal value
    // takes a new meter.
    m_meter = std::make_unique<meter::Meter>(m_settings);
    m_level = {};
}

void MeterWorker::startLive(const QString &input, double toneHz, double rpm)
{
    stop();
    m_settings.toneHz = toneHz;
    m_settings.rpm = rpm;
    if (const std::optional<QString> refused = m_input->open(input)) {
        emit failed(*refused);
        return;
    }
    restartMeter(m_input->sampleRate());
    m_timer->start();
    emit started(m_input->name(), m_input->sampleRate());
    publish();
}

void MeterWorker::startFile(const QString &path, double toneHz, double rpm)
{
    stop();
    m_settings.toneHz = toneHz;
    m_settings.rpm = rpm;
    std::string error;
    const std::unique_ptr<audio::SoundFile> file =
        audio::SoundFile::open(QFile::encodeName(path).toStdString(), error);
    if (!file) {
        emit failed(QStringLiteral("%1: %2").arg(path, QString::fromStdString(error)));
        return;
    }
    restartMeter(int(file->sampleRate()));
    emit started(path, int(file->sampleRate()));
    std::vector<float> block(kFileBlock);
    // A count of 0 ends the loop both at the end of the recording and on a read error; the error
    // text checked below tells them apart.
    while (const std::size_t got = file->read(0, block)) {
        const std::span<const float> samples = std::span(block).first(got);
        m_meter->push(samples);
        const audio::Level level = audio::levelOf(samples);
        m_level.peak = std::max(m_level.peak, level.peak);
        m_level.clipped = m_level.clipped || level.clipped;
    }
    if (!file->error().empty()) {
        emit failed(QStringLiteral("%1: cannot be read to its end: %2")
                        .arg(path, QString::fromStdString(file->error())));
        return;
    }
    // The loop above leaves the flag alone, and publish() sends nothing without it.
    m_fresh = true;
    publish();
    emit ended({});
}

void MeterWorker::stop()
{
    m_timer->stop();
    m_input->close();
}

void MeterWorker::reset()
{
    if (m_meter)
        m_meter->reset();
    m_level = {};
    // Sent before the new measurement, so a receiver that drops old readings until this signal
    // keeps the one that follows.
    emit wasReset();
    m_fresh = true;
    publish();
}

void MeterWorker::setNominal(double toneHz, double rpm)
{
    m_settings.toneHz = toneHz;
    m_settings.rpm = rpm;
    // Only an open live input can fill a new meter. After a recording the values are just stored
    // and its readings stay.
    if (m_meter && m_input->isOpen()) {
        restartMeter(int(m_settings.sampleRate));
        m_fresh = true;
        publish();
    }
}

void MeterWorker::takeBlock(const std::vector<float> &block, audio::Level level)
{
    if (!m_meter)
        return;
    m_meter->push(std::span(block));
    // Blocks peaking at 0.2, 0.7 and 0.4 between two hand-overs are reported as 0.7; publish()
    // then clears the level for the next interval.
    m_level.peak = std::max(m_level.peak, level.peak);
    m_level.clipped = m_level.clipped || level.clipped;
    m_fresh = true;
}

void MeterWorker::publish()
{
    if (!m_meter || !m_fresh)
        return;
    m_fresh = false;
    emit level(m_level.peak, m_level.clipped);
    m_level = {};
    emit measured(m_meter->measurement());
}
