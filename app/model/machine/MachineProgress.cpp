#include "app/model/machine/MachineProgress.h"

#include "LaserCore/base/NumberText.h"
#include "LaserCore/base/Rounding.h"
#include "app/model/core/AppModel.h"
#include "app/model/core/FormatDuration.h"

#include <algorithm>
#include <chrono>

namespace kc::MachineProgress {

std::optional<Progress> progress(const JobState& job, const std::optional<Clock::TimePoint>& started,
                                 Clock::TimePoint now)
{
    if (job.kind != JobState::Kind::running || job.total < 1)
        return std::nullopt;
    Progress shown;
    shown.fraction = double(job.sent) / double(job.total);
    shown.percent = NumberText::toQString(
                        NumberText::integer(checkedTruncate<std::int64_t>(100.0 * shown.fraction).value_or(0)))
        + QStringLiteral("%");
    if (started && shown.fraction > 0.02) {
        const double elapsed = std::chrono::duration<double>(now - *started).count();
        const double remaining = std::max(0.0, elapsed / shown.fraction - elapsed);
        shown.timeLeft = QStringLiteral("· about ") + formatDuration(remaining) + QStringLiteral(" left");
    }
    return shown;
}

std::optional<Progress> ofJob(const AppModel& model)
{
    const JobState& state = model.jobState();
    const JobState job = state.kind == JobState::Kind::paused ? model.pausedProgress().value_or(state) : state;
    std::optional<Clock::TimePoint> started = model.jobStarted();
    if (started)
        *started += model.jobHeldFor();
    return progress(job, started, model.jobHeldSince().value_or(model.clock().now()));
}

QString statusLine(const GrblStatus& status)
{
    return status.stateText + QStringLiteral("  ·  X ") + NumberText::toQString(NumberText::exactly(status.machineX, 1))
        + QStringLiteral("  Y ") + NumberText::toQString(NumberText::exactly(status.machineY, 1));
}

} // namespace kc::MachineProgress
