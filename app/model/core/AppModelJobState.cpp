#include "app/model/core/AppModel.h"

namespace kc {

// Keeps the busy flag in step with the job, forgets the parked rotary head when a job ends, holds
// one keep-awake activity from the moment a job runs until it is idle or framing again, and counts
// the time the job stands paused.
void AppModel::jobStateAssigned(JobState previous, bool differs)
{
    const bool busy = !jobState_.isIdle();
    if (isBusy_ != busy)
        setIsBusy(busy);
    if (jobState_.isIdle()) {
        setRotaryParkedAt(std::nullopt);
        setLaserPause(std::nullopt);
        setSendingJob(false);
    }

    const bool holdsAwake = jobState_.kind == JobState::Kind::running || jobState_.kind == JobState::Kind::paused;
    if (!holdsAwake && awake_) {
        keepAwake_.end(*awake_);
        setAwake(std::nullopt);
    } else if (holdsAwake && !awake_) {
        setAwake(keepAwake_.begin(QStringLiteral("Burning")));
    }

    // A held job makes no progress: its time left stands still while it is paused and goes on
    // from there once it runs again.
    if (jobState_.kind == JobState::Kind::paused) {
        if (!jobHeldSince_)
            setJobHeldSince(clock().now());
    } else if (jobHeldSince_) {
        setJobHeldFor(jobHeldFor_ + (clock().now() - *jobHeldSince_));
        setJobHeldSince(std::nullopt);
    }
    if (jobState_.isIdle())
        setJobHeldFor(Clock::Duration::zero());
}

// What the controller's hold is, from its last report.
void AppModel::statusAssigned(std::optional<GrblStatus> previous, bool differs)
{
    LaserHold hold = LaserHold::none;
    if (status_ && status_->state == GrblStatus::State::hold)
        hold = LaserHold::paused;
    else if (status_ && status_->state == GrblStatus::State::door)
        hold = LaserHold::door;
    setLaserHold(hold);
}

} // namespace kc
