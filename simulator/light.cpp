/*
 * Models a lamp as a flash repeated at a fixed rate, with times in seconds. The period derived
 * from flashRate() underlies the rest: lightUpTo() integrates brightness from the start of a
 * flash, and flashLight() is that integral over a whole period. Check givesLight() first, because
 * the period is the reciprocal of the rate.
 */
#include "light.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace simulator {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kMainsThreshold = 0.3; // a gas lamp strikes above this part of the peak

double mainsFrequency(const Light &light)
{
    return light.mainsHz * (1 + light.mainsErrorPercent / 100);
}

// A mains lamp's flash is one half cycle: sin(2 pi f tau) runs from 0 up to 1 and back.
double mainsLightUpTo(double f, double tau)
{
    const double omega = kTwoPi * f;
    // The sine crosses the threshold at `strike` and again at `end`, mirrored about the peak: at
    // 50 Hz, about 0.97 ms and 9.03 ms of a 10 ms flash.
    const double strike = std::asin(kMainsThreshold) / omega;
    const double end = 1 / (2 * f) - strike;
    const double upTo = std::clamp(tau, strike, end);
    const auto integral = [&](double u) {
        // Antiderivative of sin(omega u) less the threshold. With `upTo` clamped, the result is 0
        // before the strike and constant after the end.
        return -std::cos(omega * u) / omega - kMainsThreshold * u;
    };
    return integral(upTo) - integral(strike);
}

} // namespace

double flashRate(const Light &light)
{
    switch (light.kind) {
    case Light::Kind::Mains:
        // Both half cycles light the lamp, so 50 Hz gives 100 flashes a second; an LED flashes
        // once a cycle.
        return 2 * mainsFrequency(light);
    case Light::Kind::Led:
        return mainsFrequency(light);
    case Light::Kind::Strobe:
        return light.strobeRate;
    }
    return light.strobeRate;
}

Light lightFor(const strobe::Lamp &lamp, int mainsHz, const Light &settings)
{
    Light light = settings;
    light.mainsHz = mainsHz;
    switch (lamp.kind) {
    case strobe::LampKind::Mains:
        light.kind = Light::Kind::Mains;
        break;
    case strobe::LampKind::Led:
        light.kind = Light::Kind::Led;
        break;
    case strobe::LampKind::FixedRate:
        light.kind = Light::Kind::Strobe;
        light.strobeRate = lamp.rate;
        break;
    }
    return light;
}

bool givesLight(const Light &light)
{
    const double rate = flashRate(light);
    // The rate is tested first, so flashLight() never divides by zero here.
    return std::isfinite(rate) && rate > 0 && flashLight(light) > 0;
}

double flashPeriod(const Light &light)
{
    return 1 / flashRate(light);
}

double lightUpTo(const Light &light, double tau)
{
    const double period = flashPeriod(light);
    tau = std::clamp(tau, 0.0, period);
    switch (light.kind) {
    case Light::Kind::Mains:
        return mainsLightUpTo(mainsFrequency(light), tau);
    case Light::Kind::Led:
        return std::min(tau, std::clamp(light.ledLitFraction, 0.0, 1.0) * period);
    case Light::Kind::Strobe:
        // `tau` is already at most one period, so a pulse longer than that counts as continuous
        // light.
        return std::min(tau, std::max(light.pulseMs, 0.0) / 1000);
    }
    return 0;
}

LitSpan litSpan(const Light &light)
{
    const double period = flashPeriod(light);
    switch (light.kind) {
    case Light::Kind::Mains: {
        const double strike = std::asin(kMainsThreshold) / (kTwoPi * mainsFrequency(light));
        return {strike, period - strike};
    }
    case Light::Kind::Led:
        return {0, std::clamp(light.ledLitFraction, 0.0, 1.0) * period};
    case Light::Kind::Strobe:
        return {0, std::clamp(light.pulseMs / 1000, 0.0, period)};
    }
    return {};
}

double flashLight(const Light &light)
{
    return lightUpTo(light, flashPeriod(light));
}

double lightAt(const Light &light, double t)
{
    const double period = flashPeriod(light);
    // floor() keeps `tau` within the period for negative times too: with a 10 ms period, -2 ms
    // becomes 8 ms.
    const double tau = t - std::floor(t / period) * period;
    switch (light.kind) {
    case Light::Kind::Mains:
        return std::max(0.0,
                        std::abs(std::sin(kTwoPi * mainsFrequency(light) * t)) - kMainsThreshold);
    case Light::Kind::Led:
        return tau < light.ledLitFraction * period ? 1 : 0;
    case Light::Kind::Strobe:
        return tau < light.pulseMs / 1000 ? 1 : 0;
    }
    return 0;
}

} // namespace simulator
