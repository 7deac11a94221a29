#pragma once

#include <chrono>

namespace kc {

// Time as the core sees it. Rules that wait (retry pauses, silence limits, deadlines) read the
// time and sleep through a Clock so that tests can run them instantly with a fake one.
class Clock {
public:
    using Duration = std::chrono::steady_clock::duration;
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;

    virtual TimePoint now() const = 0;
    // The calendar time, for what is keyed to the date rather than measured (a seed taken from
    // the current second). Not monotonic: never measure intervals with it.
    virtual std::chrono::system_clock::time_point wallTime() const { return std::chrono::system_clock::now(); }
    // Blocks the calling thread for `duration` (a fake clock only moves its time on).
    virtual void sleepFor(Duration duration) = 0;

    // The process's monotonic clock.
    static Clock& system();

    // Seconds as a duration; NaN and negative values give zero, huge ones about 30 years, so a
    // time-out taken from a setting can never overflow a time point.
    static Duration fromSeconds(double seconds);
    static double toSeconds(Duration duration);
};

} // namespace kc
