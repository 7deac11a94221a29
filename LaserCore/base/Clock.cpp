#include "LaserCore/base/Clock.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace kc {
namespace {

class SystemClock final : public Clock {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    void sleepFor(Duration duration) override { std::this_thread::sleep_for(duration); }
};

} // namespace

Clock& Clock::system()
{
    static SystemClock clock;
    return clock;
}

Clock::Duration Clock::fromSeconds(double seconds)
{
    constexpr double longest = 1e9; // about 30 years
    if (!(seconds > 0))
        return Duration::zero();
    const double bounded = std::min(seconds, longest);
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(bounded));
}

double Clock::toSeconds(Duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

} // namespace kc
