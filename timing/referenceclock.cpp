#include "referenceclock.h"

#include <sys/timex.h>
#include <time.h>

namespace timing {

bool ntpSynchronised()
{
    timex state{};
    return adjtimex(&state) == TIME_OK && (state.status & STA_UNSYNC) == 0;
}

ReferenceClock ReferenceClock::chosen()
{
    return ReferenceClock(timing::ntpSynchronised());
}

ReferenceClock::ReferenceClock(bool ntpSynchronised) : m_ntp(ntpSynchronised) {}

double ReferenceClock::now() const
{
    timespec time{};
    clock_gettime(m_ntp ? CLOCK_MONOTONIC : CLOCK_MONOTONIC_RAW, &time);
    return double(time.tv_sec) + double(time.tv_nsec) * 1e-9;
}

const char *ReferenceClock::name() const
{
    return m_ntp ? "CLOCK_MONOTONIC" : "CLOCK_MONOTONIC_RAW";
}

std::string ReferenceClock::description() const
{
    return std::string(name()) + (m_ntp ? " (the system clock, kept by NTP)"
                                        : " (the computer's own crystal: NTP is not "
                                          "synchronised)");
}

} // namespace timing
