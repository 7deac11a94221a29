#include "app/model/machine/MachineControl.h"

#include "LaserCore/machine/GrblConnection.h"
#include "LaserCore/profiles/MachineProfile.h"
#include "app/model/core/AppModel.h"

#include <utility>

namespace kc {

void MachineControl::pause()
{
    AppModel& model = model_;
    if (const std::shared_ptr<GrblConnection>& connection = model.connection())
        connection->feedHold();
    // Only a job that moves can be held: a second pause would keep "paused" as the state to
    // return to, and a pause while idle would leave the model busy with nothing running.
    const JobState::Kind kind = model.jobState().kind;
    if (kind != JobState::Kind::running && kind != JobState::Kind::framing)
        return;
    const AppModel::Batch batch(model);
    model.setPausedProgress(model.jobState());
    model.setJobState(JobState::paused());
}

void MachineControl::resume()
{
    AppModel& model = model_;
    if (const std::shared_ptr<GrblConnection>& connection = model.connection())
        connection->resume();
    if (model.jobState().kind != JobState::Kind::paused)
        return;
    // With its door still open (by the last report) the laser refuses the "~": the job stays held
    // until a report says it runs again, in case the door was closed just before the click.
    if (resumeRefusedByDoor()) {
        heldByDoor_ = true;
        return;
    }
    heldByDoor_ = false;
    model.setJobState(model.pausedProgress().value_or(JobState::running(0, 0)));
}

bool MachineControl::isSomethingRunning() const
{
    if (model_.isBusy() || model_.homing())
        return true;
    const std::optional<GrblStatus>& status = model_.status();
    return status && status->state != GrblStatus::State::idle && status->state != GrblStatus::State::alarm;
}

const QString MachineControl::unlockedWithRotary = QStringLiteral(
    "Unlocked. With the roller in, the laser doesn't know where the bed is: check where the head is before "
    "burning.");
const QString MachineControl::unlockedWithoutHoming = QStringLiteral(
    "Unlocked. This laser can't home, so after a stop or an alarm it may not know where the head really is: check "
    "where the head is before burning.");

bool MachineControl::unlocksInsteadOfHoming() const
{
    return model_.rotaryOn() || !model_.profile().supportsHoming;
}

void MachineControl::unlock()
{
    AppModel& model = model_;
    if (refusedWhileHeld(QStringLiteral("unlock")))
        return;
    const AppModel::Batch batch(model);
    model.setAlarmMessage(std::nullopt);
    if (const std::shared_ptr<GrblConnection>& connection = model.connection())
        connection->sendWithoutWaiting(QStringLiteral("$X"));
    model.log(model.rotaryOn() ? unlockedWithRotary : unlockedWithoutHoming);
}

QString MachineControl::stopSentence() const
{
    return unlocksInsteadOfHoming() ? QStringLiteral("STOPPED — laser off. Unlock before the next job.")
                                    : QStringLiteral("STOPPED — laser off. Home before the next job.");
}

void MachineControl::sayPendingStop()
{
    if (std::exchange(stopSentencePending_, false))
        model_.log(stopSentence());
}

void MachineControl::stop()
{
    AppModel& model = model_;
    const AppModel::Batch batch(model);
    const std::shared_ptr<GrblConnection> connection = model.connection();
    if (model.connectionState().kind == ConnectionState::Kind::searching) {
        stopSearch();
        return;
    }
    if (!connection) {
        // Nothing can reach the laser: say so rather than claim it is off.
        if (const JobTaskHandle& job = model.jobTask())
            job->cancel();
        model.setJobState(JobState::idle());
        model.log(QStringLiteral("Stop: the laser isn't connected, so nothing could be sent. If it's still running, "
                                 "switch it off."));
        return;
    }
    // Without a status report yet nothing is known to be idle: a card job may be running.
    if (isSomethingRunning() || !model.status()) {
        // The job's stream stops first, in this call, so nothing it queues follows the reset.
        if (const JobTaskHandle& job = model.jobTask())
            job->cancel();
        connection->softReset();
        // Where the alarm's way out is Unlock, the sentence names it too. A laser found with a job
        // has not told its settings yet: unless the user picked which laser it is or the rotary
        // is on, whether it homes is not known, and the sentence waits for the settings, which the
        // connect reads as soon as the reset has ended the job.
        const bool homingUnknown = model.leftoverJob() && !model.rotaryOn()
            && model.profile().id == MachineProfile::genericGRBL().id;
        model.setJobState(JobState::idle());
        model.setHomedThisSession(false);
        if (model.rotaryOn())
            model.tasks().startOffsetClearAfterStop();
        if (homingUnknown)
            stopSentencePending_ = true;
        else
            model.log(stopSentence());
        return;
    }
    connection->sendWithoutWaiting(QStringLiteral("M5"));
    model.log(model.homedThisSession() ? QStringLiteral("Stop: nothing is running. The laser is off and still homed.")
                                       : QStringLiteral("Stop: nothing is running. The laser is off."));
}

} // namespace kc
