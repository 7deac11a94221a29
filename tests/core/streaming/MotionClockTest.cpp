#include "LaserCore/machine/MotionClock.h"

#include <gtest/gtest.h>

using namespace kc;

namespace {

const Clock::TimePoint start = Clock::TimePoint(std::chrono::hours(1000));

Clock::TimePoint at(double seconds)
{
    return start + Clock::fromSeconds(seconds);
}

} // namespace

TEST(MotionClock, TimesMovesFromTheirWords)
{
    struct Step {
        const char* line;
        double seconds; // lastMoveSeconds after the line
        double x, y, feed;
        bool rapid;
    };
    // One clock through every step, from (0, 0) in rapid mode at 3000 mm/min.
    const Step steps[] = {
        {"G0 X30 Y40", 1, 30, 40, 3000, true},          // 50 mm at the rapid rate
        {"G1 X30 Y100 F600", 6, 30, 100, 600, false},   // 60 mm at 600 mm/min
        {"G92 X0 Y0", 0, 30, 100, 600, false},          // an offset, not a move
        {"$J=G91 X10 F900", 0, 30, 100, 900, false},     // a jog moves nothing here; "$J=G91" is no G word
        {"$J X10 F1200", 0, 30, 100, 1200, false},      // but its F still counts
        {"G1 Y110", 0.5, 30, 110, 1200, false},         // the other axis keeps its value
        {"g0 x30 y140", 0.6, 30, 140, 1200, true},      // lower case reads the same
        {"G1X40", 0, 30, 140, 1200, true},              // words written together are not read
        {"M3 S1000 F-5 Z9", 0, 30, 140, 1200, true},    // no X or Y; F below 0 ignored
        {"G1 F0 X30 Ynone", 0, 30, 140, 1200, false},   // same place: no time; unreadable Y skipped
        {"G2 X33 Y144 F600", 0.5, 33, 144, 600, false}, // an arc counts as its chord
    };
    MotionClock clock(start);
    for (const Step& step : steps) {
        clock.advance(step.line, start);
        EXPECT_DOUBLE_EQ(clock.lastMoveSeconds, step.seconds) << step.line;
        EXPECT_DOUBLE_EQ(clock.x, step.x) << step.line;
        EXPECT_DOUBLE_EQ(clock.y, step.y) << step.line;
        EXPECT_DOUBLE_EQ(clock.feed, step.feed) << step.line;
        EXPECT_EQ(clock.rapid, step.rapid) << step.line;
    }
}

TEST(MotionClock, TimeOutsAllowForTheMotionQueuedAhead)
{
    MotionClock clock(start);
    // The first line: 20 s plus its own move (1 s).
    EXPECT_DOUBLE_EQ(clock.timeoutFor("G0 X30 Y40", start, 20), 21);
    // 40 s of motion queued ahead (2400 mm at 3600 mm/min), then a 1 s move.
    clock.advance("G1 X2430 Y40 F3600", start);
    EXPECT_DOUBLE_EQ(Clock::toSeconds(clock.busyUntil - start), 41);
    EXPECT_DOUBLE_EQ(clock.timeoutFor("G1 X2490", at(1), 20), 40 + 20 + 1);
    // Long after the motion ended nothing is ahead and the busy time restarts from now.
    EXPECT_DOUBLE_EQ(clock.timeoutFor("G1 X2430", at(100), 20), 20 + 1);
    EXPECT_EQ(clock.busyUntil, at(101));
}

TEST(MotionClock, AnEndlessMoveFromAHostileFileStaysBounded)
{
    MotionClock clock(start);
    for (int i = 0; i < 1000; ++i)
        clock.advance(i % 2 ? "G1 X1e308 Y-1e308 F1e-300" : "G1 X-1e308 Y1e308", start);
    EXPECT_LE(clock.lastMoveSeconds, 1e9);
    EXPECT_LE(clock.busyUntil, at(1e9 + 1));
    EXPECT_GT(clock.timeoutFor("G0 X0", start, 20), 1e8);
}
