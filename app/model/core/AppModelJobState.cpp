#include "app/model/core/AppModel.h"

namespace kc {

// Keeps the busy flag in step with the job, forgets the parked rotary head when a job ends, and
// holds one keep-awake activity from the moment a job runs until it is idle or framing again.
void AppModel::jobStateAssigned(JobState previous, bool differs)
{
    const bool busy = !jobState_.isIdle();
    if (isBusy_ != busy)
        setIsBusy(busy);
    if (jobState_.isIdle())
        setRotaryParkedAt(std::nullopt);

    const bool holdsAwake = jobState_.kind == JobState::Kind::running || jobState_.kind == JobState::Kind::paused;
    if (!holdsAwake && awake_) {
        keepAwake_.end(*awake_);
        setAwake(std::nullopt);
    } else if (holdsAwake && !awake_) {
        setAwake(keepAwake_.begin(QStringLiteral("Burning")));
    }
}

} // namespace kc
