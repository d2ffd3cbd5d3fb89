#pragma once

#include "selection.h"

namespace simulator {

// A lamp's light over time. Every lamp repeats one flash per period; the light of a flash
// is given from the start of its period.
struct Light
{
    enum class Kind {
        Mains,  // neon or fluorescent: max(0, |sin(2 pi mains t)| - 0.3), two flashes a cycle
        Led,    // lit for the first part of each mains cycle, one flash a cycle
        Strobe, // a pulse of fixed length at a fixed rate, whatever the mains does
    };

    Kind kind = Kind::Mains;
    double mainsHz = 50;          // nominal mains frequency
    double mainsErrorPercent = 0; // the mains' own error: moves mains and LED flashes only
    double ledLitFraction = 0.5;  // of each mains cycle, 0 to 1
    double strobeRate = 100;      // flashes per second
    double pulseMs = 0.5;         // length of a strobe's pulse
};

// The light of the lamp a disc is drawn for, on mains of `mainsHz`, with the curve's
// settings of `settings` (its kind, mains and rate are replaced).
Light lightFor(const strobe::Lamp &lamp, int mainsHz, const Light &settings = {});

// Whether the lamp flashes at all: a rate above 0 and some light in each flash.
bool givesLight(const Light &light);
// Flashes per second.
double flashRate(const Light &light);
// Seconds from the start of one flash to the next.
double flashPeriod(const Light &light);
// The light a flash gives from its start up to `tau` seconds into its period (tau is
// clamped to the period), in units of full brightness times seconds.
double lightUpTo(const Light &light, double tau);
// The part of its period in which a flash gives light: seconds from the period's start.
struct LitSpan
{
    double from = 0;
    double to = 0;
};
LitSpan litSpan(const Light &light);
// The light of one whole flash.
double flashLight(const Light &light);
// Brightness at time t, 0 to 1 (the mains lamp peaks at 0.7).
double lightAt(const Light &light, double t);

} // namespace simulator
