#pragma once

#include "LaserCore/base/Rounding.h"

#include <QtGlobal>

namespace kc {

// What the laser is doing for the application.
struct JobState {
    enum class Kind {
        running, // a job streams or runs; `sent` of `total` lines are done
        idle,
        framing, // a frame, the aiming cross or the roller check (jogs do not count)
        paused,
    };

    Kind kind = Kind::idle;
    qint64 sent = 0;
    qint64 total = 0;

    // Equal when of the same kind and, while running, with the same counts: every progress step
    // is a change the views see.
    bool operator==(const JobState&) const = default;

    static constexpr JobState running(qint64 sent, qint64 total) { return {Kind::running, sent, total}; }
    // A job on the laser's SD card, as far as its status report's share done (0 … 1) says.
    static JobState card(double shareDone)
    {
        return running(checkedTruncate<qint64>(shareDone * 1000).value_or(0), 1000);
    }
    static constexpr JobState idle() { return {}; }
    static constexpr JobState framing() { return {Kind::framing, 0, 0}; }
    static constexpr JobState paused() { return {Kind::paused, 0, 0}; }

    bool isIdle() const { return kind == Kind::idle; }
};

} // namespace kc
