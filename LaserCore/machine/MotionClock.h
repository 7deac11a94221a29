#pragma once

#include "LaserCore/base/Clock.h"

#include <string_view>

namespace kc {

// Estimates when the moves sent so far will be finished, from the job's own words, so that a
// line sent one at a time gets a time-out long enough for the motion queued ahead of it.
//
// It reads lines as the G-code generator writes them: words separated by spaces, absolute
// millimetres. Arcs count as their chord, acceleration is ignored and rapids count at
// 3000 mm/min: the estimate only has to be long enough for a time-out.
struct MotionClock {
    static constexpr double rapidFeed = 3000; // mm/min

    double x = 0;
    double y = 0;
    double feed = 3000; // mm/min, the last positive F
    bool rapid = true;  // G0 in force (else G1/G2/G3)
    Clock::TimePoint busyUntil;
    double lastMoveSeconds = 0; // the line last advanced; 0 when it moved nothing

    explicit MotionClock(Clock::TimePoint start) : busyUntil(start) {}

    // Counts one line sent at `now`.
    void advance(std::string_view line, Clock::TimePoint now);

    // How long to wait for the answer to `line`, sent at `now`: the motion still expected ahead
    // of it, its own move and `marginSeconds`. Advances the clock with the line.
    double timeoutFor(std::string_view line, Clock::TimePoint now, double marginSeconds);
};

} // namespace kc
