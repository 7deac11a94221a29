#include "app/model/machine/MachineControl.h"

#include "LaserCore/machine/GrblConnection.h"
#include "LaserCore/machine/GrblError.h"
#include "app/model/core/AppModel.h"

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

} // namespace kc
