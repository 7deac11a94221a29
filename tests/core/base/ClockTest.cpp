#include "LaserCore/base/Clock.h"
#include "tests/support/FakeClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kc;

TEST(Clock, SecondsBecomeSafeDurations)
{
    EXPECT_EQ(Clock::fromSeconds(1.5), std::chrono::milliseconds(1500));
    EXPECT_EQ(Clock::fromSeconds(0), Clock::Duration::zero());
    EXPECT_EQ(Clock::fromSeconds(-3), Clock::Duration::zero());
    EXPECT_EQ(Clock::fromSeconds(std::nan("")), Clock::Duration::zero());
    const auto longest = Clock::fromSeconds(std::numeric_limits<double>::infinity());
    EXPECT_GT(longest, std::chrono::hours(24 * 365 * 30));
    EXPECT_GT(Clock::system().now() + longest, Clock::system().now()) << "a deadline must not overflow";
    EXPECT_DOUBLE_EQ(Clock::toSeconds(std::chrono::milliseconds(250)), 0.25);
}

TEST(Clock, TheFakeMovesOnlyWhenTold)
{
    test::FakeClock clock;
    const auto start = clock.now();
    EXPECT_EQ(clock.now(), start);
    clock.sleepFor(std::chrono::seconds(20));
    EXPECT_EQ(clock.now() - start, std::chrono::seconds(20));
    clock.advanceSeconds(1.5);
    EXPECT_EQ(clock.now() - start, std::chrono::milliseconds(21500));
}
