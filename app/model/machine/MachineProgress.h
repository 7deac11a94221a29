#pragma once

#include "LaserCore/base/Clock.h"
#include "LaserCore/machine/GrblStatus.h"
#include "app/model/core/JobState.h"

#include <QString>

#include <optional>

namespace kc {

// What the machine panel shows of a running job and of the last status report.
namespace MachineProgress {

struct Progress {
    double fraction = 0;     // sent ÷ total; above 1 when more was sent than counted
    QString percent;         // "33%"
    std::optional<QString> timeLeft; // "· about 3 min 20 s left"
};

// Only while a job runs with at least one line. The time left needs the start and more than 2 %
// done, and assumes the rest goes at the pace so far.
std::optional<Progress> progress(const JobState& job, const std::optional<Clock::TimePoint>& started,
                                 Clock::TimePoint now);

// "Idle  ·  X 12.0  Y 40.5".
QString statusLine(const GrblStatus& status);

} // namespace MachineProgress

} // namespace kc
