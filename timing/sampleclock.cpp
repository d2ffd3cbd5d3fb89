#include "sampleclock.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace timing {

SampleClockFit::SampleClockFit(double nominalRate, double startupSeconds)
    : m_nominal(nominalRate), m_startup(startupSeconds)
{
}

void SampleClockFit::add(double seconds, std::int64_t frames)
{
    if (m_delivery && seconds - m_lastSeconds <= kDeliverySeconds) {
        m_delivery->second = frames;
        m_lastSeconds = seconds;
        return;
    }
    if (!m_origin && (!m_steadySince || seconds - m_lastSeconds > kStartupPauseSeconds))
        m_steadySince = seconds;
    if (m_delivery)
        fit(m_delivery->first, m_delivery->second);
    m_delivery = std::make_pair(seconds, frames);
    m_lastSeconds = seconds;
}

void SampleClockFit::fit(double seconds, std::int64_t frames)
{
    if (seconds - *m_steadySince < m_startup)
        return;
    if (!m_origin)
        m_origin = std::make_pair(seconds, frames);
    const double x = seconds - m_origin->first;
    const double y = double(frames - m_origin->second) - m_nominal * x;
    ++m_n;
    m_sx += x;
    m_sy += y;
    m_sxx += x * x;
    m_sxy += x * y;
    m_syy += y * y;
    m_lastX = x;
}

std::optional<ClockReading> SampleClockFit::reading() const
{
    SampleClockFit whole = *this; // with the delivery being read
    if (whole.m_delivery)
        whole.fit(whole.m_delivery->first, whole.m_delivery->second);
    return whole.fitted();
}

std::optional<ClockReading> SampleClockFit::fitted() const
{
    if (m_n < 3)
        return std::nullopt;
    const double n = double(m_n);
    const double sxx = m_sxx - m_sx * m_sx / n;
    if (!(sxx > 0))
        return std::nullopt;
    const double sxy = m_sxy - m_sx * m_sy / n;
    const double syy = m_syy - m_sy * m_sy / n;
    const double slope = sxy / sxx; // frames a second beyond the nominal rate
    const double residual = std::max(0.0, syy - slope * sxy) / (n - 2);
    ClockReading reading;
    reading.ppm = slope / m_nominal * 1e6;
    reading.uncertaintyPpm = std::sqrt(residual / sxx) / m_nominal * 1e6;
    reading.seconds = m_lastX;
    reading.points = m_n;
    return reading;
}

} // namespace timing
