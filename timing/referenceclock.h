#pragma once
// The clock a sound card is measured against. CLOCK_MONOTONIC is steered by NTP to true
// time, and is the better reference while NTP is synchronised; otherwise (no NTP, or NTP
// still slewing an offset, when it may run hundreds of ppm off) CLOCK_MONOTONIC_RAW, the
// computer's own crystal, unsteered.

#include <string>

namespace timing {

class ReferenceClock
{
public:
    // The better of the two clocks now, by the kernel's NTP state.
    static ReferenceClock chosen();
    // CLOCK_MONOTONIC when `ntpSynchronised`, else CLOCK_MONOTONIC_RAW.
    explicit ReferenceClock(bool ntpSynchronised);

    // Seconds on the clock.
    double now() const;
    // "CLOCK_MONOTONIC" or "CLOCK_MONOTONIC_RAW".
    const char *name() const;
    bool ntpSynchronised() const { return m_ntp; }
    // The name and why it was chosen, as a reading states its reference.
    std::string description() const;

private:
    bool m_ntp;
};

// Whether the kernel says NTP keeps the clock synchronised (adjtimex: TIME_OK, and
// STA_UNSYNC clear).
bool ntpSynchronised();

} // namespace timing
