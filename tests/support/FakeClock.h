#pragma once

#include "LaserCore/base/Clock.h"

#include <atomic>

namespace kc::test {

// A clock that moves only when told to; sleeping moves it on at once.
class FakeClock final : public Clock {
public:
    TimePoint now() const override { return TimePoint(Duration(ticks_.load())); }
    void sleepFor(Duration duration) override { advance(duration); }

    void advance(Duration duration) { ticks_ += duration.count(); }
    void advanceSeconds(double seconds) { advance(fromSeconds(seconds)); }

private:
    // Starts well away from zero so that "the distant past" stays before any time it gives.
    std::atomic<Duration::rep> ticks_{std::chrono::duration_cast<Duration>(std::chrono::hours(1000)).count()};
};

} // namespace kc::test
