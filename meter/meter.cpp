#include "meter.h"

#include "engine.h"

namespace meter {

Meter::Meter(const Settings &settings)
    : m_settings(settings), m_engine(std::make_unique<Engine>(settings))
{
}

// Defaulted here, where engine.h is included, because unique_ptr needs the complete Engine to
// delete it.
Meter::~Meter() = default;
Meter::Meter(Meter &&) noexcept = default;
Meter &Meter::operator=(Meter &&) noexcept = default;

void Meter::push(std::span<const float> samples)
{
    m_engine->push(samples);
}

Measurement Meter::measurement() const
{
    return m_engine->measurement();
}

void Meter::setTolerancePercent(double percent)
{
    m_settings.tolerancePercent = percent;
    m_engine->setTolerancePercent(percent);
}

void Meter::reset()
{
    m_engine = std::make_unique<Engine>(m_settings);
}

} // namespace meter
