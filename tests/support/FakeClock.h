#pragma once

#include "LaserCore/base/Clock.h"

#include <atomic>

namespace kc::test {

// A clock that moves only when told to; sleeping moves it on at once.
class FakeClock final : public Clock {
public:
    TimePoint now() const override { return TimePoint(Duration(ticks_.load())); }
    void sleepFor(Duration duration) override { advance(duration); }
    // A fixed calendar moment at the start, moved on with the clock.
    std::chrono::system_clock::time_point wallTime() const override
    {
        return wallStart + std::chrono::system_clock::duration(wallStep_.load())
            + std::chrono::duration_cast<std::chrono::system_clock::duration>(Duration(ticks_.load() - startTicks));
    }

    void advance(Duration duration) { ticks_ += duration.count(); }
    void advanceSeconds(double seconds) { advance(fromSeconds(seconds)); }
    // Sets the calendar alone forward or back, as time synchronisation does after a wake; the
    // monotonic time does not move.
    void stepWallTime(std::chrono::system_clock::duration step) { wallStep_ += step.count(); }

    // 15 January 2027, 06:00:00 UTC: a whole second.
    static constexpr std::chrono::system_clock::time_point wallStart{std::chrono::seconds(1'799'992'800)};

private:
    // Starts well away from zero so that "the distant past" stays before any time it gives.
    static constexpr Duration::rep startTicks = std::chrono::duration_cast<Duration>(std::chrono::hours(1000)).count();
    std::atomic<Duration::rep> ticks_{startTicks};
    std::atomic<std::chrono::system_clock::duration::rep> wallStep_{0};
};

} // namespace kc::test
