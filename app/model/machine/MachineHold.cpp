#include "app/model/machine/MachineControl.h"

#include "LaserCore/machine/GrblConnection.h"
#include "LaserCore/machine/GrblError.h"
#include "app/model/core/AppModel.h"
#include "app/model/machine/JobPauses.h"

#include <algorithm>

#include <utility>

namespace kc {

namespace {

// "Door:1" (stopped, still ajar) or "Door:2" (opened, stopping or parking): the controller refuses
// a resume until the door is closed. "Door:0" is closed and ready to resume, "Door:3" restoring.
bool doorStillOpen(const GrblStatus& status)
{
    return status.state == GrblStatus::State::door
        && (status.stateText == QStringLiteral("Door:1") || status.stateText == QStringLiteral("Door:2"));
}

} // namespace

const QString MachineControl::doorOpened =
    QStringLiteral("The laser's door was opened, so it's holding. Close the door, then resume or stop.");
const QString MachineControl::pausedAtRest = QStringLiteral("The laser is paused. Resume it or stop it.");

std::optional<QString> MachineControl::heldRefusal(const QString& what) const
{
    if (!model_.connection())
        return std::nullopt;
    switch (model_.laserHold()) {
    case LaserHold::none:
        break;
    case LaserHold::door:
        return QStringLiteral("The laser's door was opened, so it's holding and can't ") + what
            + QStringLiteral(". Close the door and click Resume, then try again.");
    case LaserHold::paused:
        return QStringLiteral("The laser is paused, so it can't ") + what
            + QStringLiteral(". Click Resume, then try again.");
    }
    return std::nullopt;
}

bool MachineControl::refusedWhileHeld(const QString& what, GrblConnection::Needs needs)
{
    std::optional<QString> refusal = heldRefusal(what);
    if (!refusal)
        refusal = readinessRefusal(needs);
    if (refusal)
        model_.setLastError(*refusal);
    return refusal.has_value();
}

std::optional<QString> MachineControl::readinessRefusal(GrblConnection::Needs needs) const
{
    using State = GrblStatus::State;
    if (!model_.connection())
        return std::nullopt;
    if (model_.stopAwaitsLaser())
        return GrblError::stopUnconfirmed().sentence();
    const std::optional<GrblStatus>& status = model_.status();
    if (!status)
        return std::nullopt;
    const State state = status->state;
    // Held and locked lasers are answered by the hold's and the lock's own sentences.
    if (state == State::alarm || GrblConnection::isHeld(state) || state == State::unknown)
        return std::nullopt;
    if (GrblConnection::admits(needs, state))
        return std::nullopt;
    return GrblError::notReady(state).sentence();
}

bool MachineControl::resumeRefusedByDoor() const
{
    const std::optional<GrblStatus>& status = model_.status();
    return status && doorStillOpen(*status);
}

std::optional<QString> MachineControl::doorRefusingResume() const
{
    if (!model_.connection() || !resumeRefusedByDoor())
        return std::nullopt;
    if (model_.status()->stateText == QStringLiteral("Door:2"))
        return QStringLiteral("Resume: the laser is still stopping for its open door, and it doesn't resume while "
                              "the door is open. Close the door, then click Resume again.");
    return QStringLiteral("Resume: the laser reports its door still open, and it doesn't resume until the door is "
                          "closed. Close the door, then click Resume again.");
}

void MachineControl::followHold(const std::optional<GrblStatus>& before, const GrblStatus& report)
{
    AppModel& model = model_;
    // A job the laser was found with follows the reports by itself.
    const bool ownJob = !model.leftoverJob();
    if (report.state != GrblStatus::State::door) {
        // Running again after its door stopped it, whoever resumed it (Resume, or the laser's own
        // button): the job shows as running again.
        if (!GrblConnection::isHeld(report.state) && report.state != GrblStatus::State::unknown
            && std::exchange(heldByDoor_, false) && ownJob && model.jobState().kind == JobState::Kind::paused)
            model.setJobState(model.pausedProgress().value_or(JobState::running(0, 0)));
        return;
    }
    // Only a door that opens counts, and one that is still open: a report in Door that crossed a
    // Resume on the wire must not hold a job the laser is running again.
    const bool opened = before && before->state != GrblStatus::State::door;
    if (!opened && !doorStillOpen(report))
        return;
    if (opened)
        model.log(doorOpened);
    const JobState::Kind kind = model.jobState().kind;
    if (!ownJob || (kind != JobState::Kind::running && kind != JobState::Kind::framing))
        return;
    // The job stands where the door stopped it, with its progress kept for the resume.
    model.setPausedProgress(model.jobState());
    model.setJobState(JobState::paused());
    heldByDoor_ = true;
}

void MachineControl::followLaserPause(const std::optional<GrblStatus>& before, const GrblEvents::Status& event)
{
    AppModel& model = model_;
    const GrblStatus::State state = event.report.state;
    if (model.laserPause()) {
        // Running again, whoever resumed it (Resume, or the laser's own button).
        if (!GrblConnection::isHeld(state) && state != GrblStatus::State::unknown) {
            const AppModel::Batch batch(model);
            model.setLaserPause(std::nullopt);
            if (model.jobState().kind == JobState::Kind::paused)
                model.setJobState(model.pausedProgress().value_or(JobState::running(0, 0)));
        }
        return;
    }
    // Only a hold that begins counts: a report still in Hold that crossed a Resume on the wire
    // must not hold a job the laser runs again. The window's own pause has shown the job paused
    // already; a job the laser was found with follows its reports by itself.
    const bool began = state == GrblStatus::State::hold && (!before || before->state != GrblStatus::State::hold);
    const JobState::Kind kind = model.jobState().kind;
    if (!began || model.leftoverJob() || (kind != JobState::Kind::running && kind != JobState::Kind::framing))
        return;
    QString reason = JobPauses::pausedByLaser;
    if (event.programPause) {
        auto reached = std::find(pausesReached_.begin(), pausesReached_.end(), *event.programPause);
        if (reached == pausesReached_.end())
            reached = pausesReached_.insert(reached, *event.programPause);
        const auto index = qsizetype(reached - pausesReached_.begin());
        if (index < jobPauses_.size())
            reason = JobPauses::sentence(jobPauses_.at(index));
    }
    const AppModel::Batch batch(model);
    // The job stands where the laser stopped it, with its progress kept for the resume, and its
    // time left stands still meanwhile.
    model.setPausedProgress(model.jobState());
    model.setJobState(JobState::paused());
    model.setLaserPause(reason);
    model.log(reason);
}

} // namespace kc
