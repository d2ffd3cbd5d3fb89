#include "meterworker.h"

#include <QFile>
#include <QTimer>
#include <exception>
#include <new>
#include <span>
#include <variant>

MeterWorker::MeterWorker(QObject *parent)
    : QObject(parent), m_input(new audio::LiveInput(this)), m_timer(new QTimer(this))
{
    m_timer->setInterval(kPublishMs);
    connect(m_timer, &QTimer::timeout, this, [this] { guard([this] { publish(); }); });
    connect(m_input, &audio::LiveInput::samples, this,
            [this](const std::vector<float> &block, audio::Level level) {
                guard([&] { takeBlock(block, level); });
            });
    connect(m_input, &audio::LiveInput::lost, this, [this](const QString &message) {
        guard([&] {
            m_timer->stop();
            publish();
            m_interrupted = true;
            emit interrupted(message);
        });
    });
    connect(m_input, &audio::LiveInput::returned, this, [this] {
        guard([this] {
            if (m_interrupted)
                reopen();
        });
    });
}

MeterWorker::~MeterWorker() = default;

template<typename Work> void MeterWorker::guard(Work work)
{
    QString why;
    try {
        work();
        return;
    } catch (const std::bad_alloc &) {
        why = tr("it ran out of memory");
    } catch (const std::length_error &) {
        why = tr("it ran out of memory");
    } catch (const std::exception &e) {
        why = QString::fromLocal8Bit(e.what());
    } catch (...) {
        why = tr("an unexpected error");
    }
    m_feed.reset();
    m_timer->stop();
    m_input->close();
    emit failed(tr("The meter stopped: %1. The readings shown are those of before.").arg(why));
}

void MeterWorker::restartMeter(const meter::Settings &settings)
{
    m_settings = settings;
    m_meter = std::make_unique<meter::Meter>(m_settings);
    m_peak = 0;
}

void MeterWorker::startLive(const QString &input, const meter::Settings &wanted)
{
    guard([&] {
        stop();
        if (m_cancelled)
            return;
        if (const std::optional<QString> refused = m_input->open(input)) {
            emit failed(*refused);
            return;
        }
        meter::Settings settings = wanted;
        settings.sampleRate = m_input->sampleRate();
        settings.follow = meter::Follow::Latest;
        restartMeter(settings);
        m_timer->start();
        emit started(m_input->name(), m_input->sampleRate());
        publish();
    });
}

void MeterWorker::startFile(const QString &path, const meter::Settings &wanted)
{
    guard([&] {
        stop();
        if (m_cancelled)
            return;
        meter::Settings settings = wanted;
        settings.follow = meter::Follow::Longest;
        std::variant<audio::FileFeed, audio::FeedFailure> opened =
            audio::FileFeed::open(QFile::encodeName(path).toStdString(), 0, settings);
        if (const auto *refused = std::get_if<audio::FeedFailure>(&opened)) {
            emit failed(
                QStringLiteral("%1: %2").arg(path, QString::fromStdString(refused->reason)));
            return;
        }
        m_feed = std::make_unique<audio::FileFeed>(std::get<audio::FileFeed>(std::move(opened)));
        m_path = path;
        restartMeter(m_feed->settings());
        emit started(path, int(m_feed->sampleRate()));
        m_sinceProgress.start();
        QMetaObject::invokeMethod(this, &MeterWorker::readChunk, Qt::QueuedConnection);
    });
}

void MeterWorker::readChunk()
{
    guard([this] {
        if (!m_feed || m_cancelled)
            return;
        m_feed->feed(*m_meter, audio::FileFeed::kChunkFrames);
        m_peak = std::max(m_peak, audio::levelOf(m_feed->lastChunk()).peak);
        if (m_feed->atEnd()) {
            finishFile();
            return;
        }
        if (m_sinceProgress.elapsed() >= kPublishMs) {
            m_sinceProgress.restart();
            if (const std::optional<double> share = m_feed->progress())
                emit progress(*share);
        }
        // The next chunk goes behind whatever the window asked for meanwhile.
        QMetaObject::invokeMethod(this, &MeterWorker::readChunk, Qt::QueuedConnection);
    });
}

void MeterWorker::finishFile()
{
    const std::optional<audio::FeedFailure> failure = m_feed->failure();
    m_feed.reset();
    m_fresh = true;
    publish();
    if (failure)
        emit failed(QStringLiteral("%1: %2").arg(m_path, QString::fromStdString(failure->reason)));
    else
        emit ended();
}

void MeterWorker::setTolerance(double percent)
{
    guard([&] {
        m_settings.tolerancePercent = percent;
        if (m_meter)
            m_meter->setTolerancePercent(percent);
    });
}

void MeterWorker::resume()
{
    guard([this] {
        if (m_interrupted && !m_input->isOpen())
            reopen();
    });
}

void MeterWorker::reopen()
{
    if (m_cancelled || !m_meter)
        return;
    if (const std::optional<QString> refused = m_input->open(m_input->name())) {
        emit interrupted(*refused);
        return;
    }
    if (m_input->sampleRate() != int(m_settings.sampleRate)) { // another stream: start over
        meter::Settings settings = m_settings;
        settings.sampleRate = m_input->sampleRate();
        restartMeter(settings);
    } else {
        // The samples before and after the outage do not join: a gap between them closes
        // the segment heard before, and the tone that follows opens one of its own.
        const std::vector<float> gap(std::size_t(2 * meter::kGapSeconds * m_settings.sampleRate),
                                     0.0f);
        m_meter->push(gap);
    }
    m_interrupted = false;
    m_timer->start();
    emit resumed();
}

void MeterWorker::stop()
{
    m_interrupted = false;
    m_feed.reset();
    m_timer->stop();
    m_input->close();
}

void MeterWorker::reset()
{
    guard([this] {
        if (m_meter)
            m_meter->reset();
        m_peak = 0;
        emit wasReset();
        if (m_feed)
            return; // the recording's end hands over its readings
        m_fresh = true;
        publish();
    });
}

void MeterWorker::setNominal(const meter::Settings &wanted)
{
    guard([&] {
        if (!m_meter || !m_input->isOpen())
            return;
        meter::Settings settings = wanted;
        settings.sampleRate = m_settings.sampleRate;
        settings.follow = m_settings.follow;
        restartMeter(settings);
        m_fresh = true;
        publish();
    });
}

void MeterWorker::takeBlock(const std::vector<float> &block, audio::Level level)
{
    if (!m_meter || m_cancelled)
        return;
    m_meter->push(std::span(block));
    m_peak = std::max(m_peak, level.peak);
    m_fresh = true;
}

void MeterWorker::publish()
{
    if (!m_meter || !m_fresh)
        return;
    m_fresh = false;
    emit level(std::min(m_peak, 1.f));
    m_peak = 0;
    emit measured(m_meter->measurement());
}
