#pragma once

#include "LaserCore/base/Clock.h"
#include "LaserCore/machine/GrblStatus.h"
#include "app/model/core/JobState.h"

#include <QString>

#include <optional>

namespace kc {

class AppModel;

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

// The model's job as the panel shows it: a paused job by the progress it stopped at, with its
// time left standing still until it runs again (the time it stood paused does not count).
std::optional<Progress> ofJob(const AppModel& model);

// "Idle  ·  X 12.0  Y 40.5".
QString statusLine(const GrblStatus& status);

} // namespace MachineProgress

} // namespace kc
