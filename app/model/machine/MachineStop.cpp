#include "app/model/machine/MachineControl.h"

#include "LaserCore/machine/GrblConnection.h"
#include "LaserCore/profiles/MachineProfile.h"
#include "app/model/core/AppModel.h"
#include "app/model/core/Sleeper.h"
#include "app/model/core/TasksAwait.h"

#include <exception>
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
    // With its door still open (by the last report) the laser refuses the "~": the job stays held
    // until a report says it runs again, in case the door was closed just before the click, and
    // the console says why nothing moved.
    if (const std::optional<QString> refusal = doorRefusingResume()) {
        model.log(*refusal);
        if (model.jobState().kind == JobState::Kind::paused)
            heldByDoor_ = true;
        return;
    }
    if (model.jobState().kind != JobState::Kind::paused)
        return;
    heldByDoor_ = false;
    const AppModel::Batch batch(model);
    model.setLaserPause(std::nullopt);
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

const QString MachineControl::unlockNotConnected =
    QStringLiteral("Unlock: the laser isn't connected, so nothing was sent. Connect, then unlock it.");

void MachineControl::unlock()
{
    AppModel& model = model_;
    const std::shared_ptr<GrblConnection>& connection = model.connection();
    if (!connection) {
        // The lock was the laser's last word; nothing reached it, so the lock is still its state.
        model.log(unlockNotConnected);
        return;
    }
    // One "$X" at a time: a second click while the first awaits its answer would only repeat it.
    if (model.unlockAwaitsLaser())
        return;
    if (refusedWhileHeld(QStringLiteral("unlock"), GrblConnection::Needs::idleOrAlarm))
        return;
    // Writing "$X" proves nothing (a stalled link holds it while the laser stays locked): the lock
    // stays shown until the laser's own word, which the event handling follows.
    auto pending = std::make_shared<PendingUnlock>();
    pendingUnlock_ = pending;
    const AppModel::Batch batch(model);
    model.setUnlockAwaitsLaser(true);
    model.log(unlockSent);
    model.tasks().startCommand(awaitUnlockAnswer(QPointer<AppModel>(&model), connection, std::move(pending)));
}

const QString MachineControl::unlockSent =
    QStringLiteral("Unlock sent ($X). Waiting for the laser to confirm that it is unlocked…");
const QString MachineControl::unlockUnconfirmed = QStringLiteral(
    "The laser hasn't confirmed the unlock, so it may still be locked. Check the connection, then click Unlock "
    "again.");

QCoro::Task<void> MachineControl::awaitUnlockAnswer(QPointer<AppModel> model, std::shared_ptr<GrblConnection> connection,
                                                    std::shared_ptr<PendingUnlock> unlock)
{
    std::exception_ptr failure;
    std::optional<GrblError::Kind> kind;
    try {
        co_await awaitResult(connection->send(QStringLiteral("$X"), ModelTasks::replyTimeout,
                                              GrblConnection::WhileHeld::keepsTime));
    } catch (const GrblError& error) {
        failure = std::current_exception();
        kind = error.kind();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!model || model->machine().pendingUnlock_ != unlock || model->connection() != connection)
        co_return;
    if (!failure) {
        model->machine().noteUnlockAnswered(connection);
        co_return;
    }
    if (kind == GrblError::Kind::timeout) {
        // Not a word from the laser within the time: a late one still tells the unlock, and the
        // person may send it again.
        const AppModel::Batch batch(*model);
        model->setUnlockAwaitsLaser(false);
        model->log(unlockUnconfirmed);
        co_return;
    }
    model->machine().pendingUnlock_.reset();
    model->setUnlockAwaitsLaser(false);
    model->report(failure);
}

void MachineControl::noteUnlockAnswered(const std::shared_ptr<GrblConnection>& connection)
{
    if (!pendingUnlock_ || std::exchange(pendingUnlock_->answered, true))
        return;
    // The report that tells the state it is in now, without waiting for the next poll.
    if (connection)
        connection->requestStatus();
}

void MachineControl::followUnlock(const GrblStatus& report)
{
    if (!pendingUnlock_ || !pendingUnlock_->answered)
        return;
    pendingUnlock_.reset();
    AppModel& model = model_;
    const AppModel::Batch batch(model);
    model.setUnlockAwaitsLaser(false);
    // Locked again after it took the "$X" (a new alarm): that alarm is shown, not an unlock.
    if (report.state == GrblStatus::State::alarm)
        return;
    model.setAlarmMessage(std::nullopt);
    model.log(model.rotaryOn() ? unlockedWithRotary : unlockedWithoutHoming);
}

const QString MachineControl::stopSent =
    QStringLiteral("Stop sent (a reset, Ctrl-X). Waiting for the laser to confirm that it has stopped…");
const QString MachineControl::quitWithStopUnconfirmed = QStringLiteral(
    "The laser hasn't confirmed the stop. If it is still burning, switch it off.");

std::optional<QString> MachineControl::quitWarning() const
{
    if (model_.connection() && model_.stopAwaitsLaser())
        return quitWithStopUnconfirmed;
    return std::nullopt;
}

const QString MachineControl::stoppedAtOpenDoor = QStringLiteral(
    "STOPPED — laser off. Its door is open: close the door and click Resume before the next job.");
const QString MachineControl::stopUnconfirmed = QStringLiteral(
    "The stop was sent, but the laser hasn't confirmed it. If it is still burning, switch it off.");

QString MachineControl::stopSentence(GrblStatus::State shown) const
{
    // Restarted with its door still open, the laser holds: nothing, homing included, runs until
    // the door is closed and it is resumed.
    if (shown == GrblStatus::State::door)
        return stoppedAtOpenDoor;
    const bool locked = shown == GrblStatus::State::alarm;
    if (locked && unlocksInsteadOfHoming())
        return QStringLiteral("STOPPED — laser off. Unlock before the next job.");
    if (!unlocksInsteadOfHoming())
        return QStringLiteral("STOPPED — laser off. Home before the next job.");
    // Not locked, and homing is no way back to the corner: nothing to do but look.
    return QStringLiteral("STOPPED — laser off. Check where the head is before the next job.");
}

void MachineControl::sayStopIfKnown()
{
    const std::shared_ptr<PendingStop> stop = pendingStop_;
    if (!stop || !stop->shown || stop->waitsForSettings || stop->said)
        return;
    stop->said = true;
    model_.log(stopSentence(*stop->shown));
}

void MachineControl::sayPendingStop()
{
    if (!pendingStop_)
        return;
    pendingStop_->waitsForSettings = false;
    sayStopIfKnown();
}

void MachineControl::watchStop(QFuture<GrblStatus::State> shown, bool waitsForSettings)
{
    if (pendingStop_)
        pendingStop_->token->cancel();
    auto stop = std::make_shared<PendingStop>();
    stop->token = std::make_shared<CancelToken>();
    stop->waitsForSettings = waitsForSettings;
    pendingStop_ = stop;
    model_.setStopAwaitsLaser(true);
    // The answer comes back on the UI thread while this object and this stop's watcher live; a
    // link that ends first gives none, and the silence says so.
    stopAnswer_ = std::make_unique<QFutureWatcher<GrblStatus::State>>();
    QFutureWatcher<GrblStatus::State>* watcher = stopAnswer_.get();
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [this, watcher, stop] {
        const QFuture<GrblStatus::State> answer = watcher->future();
        if (!answer.isCanceled() && answer.isValid() && answer.resultCount() > 0)
            noteStopShown(stop, answer.result());
    });
    watcher->setFuture(std::move(shown));
    model_.tasks().startCommand(awaitStopSilence(QPointer<AppModel>(&model_), model_.tasks().sharedSleeper(), stop),
                                stop->token);
}

void MachineControl::noteStopShown(const std::shared_ptr<PendingStop>& stop, GrblStatus::State state)
{
    // A newer stop speaks for both.
    if (pendingStop_ != stop)
        return;
    stop->shown = state;
    stop->token->cancel();
    model_.setStopAwaitsLaser(false);
    sayStopIfKnown();
}

QCoro::Task<void> MachineControl::awaitStopSilence(QPointer<AppModel> model, std::shared_ptr<Sleeper> sleeper,
                                                   std::shared_ptr<PendingStop> stop)
{
    const bool waitedOut = co_await sleeper->sleep(stopConfirmWait, stop->token);
    if (!waitedOut || !model || stop->shown || model->machine().pendingStop_ != stop)
        co_return;
    model->log(stopUnconfirmed);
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
        QFuture<GrblStatus::State> shown = connection->softReset();
        // A laser found with a job has not told its settings yet: unless the user picked which
        // laser it is or the rotary is on, whether it homes is not known, and the sentence that
        // names the way out waits for the settings, which the connect reads as soon as the reset
        // has ended the job.
        const bool homingUnknown = model.leftoverJob() && !model.rotaryOn()
            && model.profile().id == MachineProfile::genericGRBL().id;
        model.setJobState(JobState::idle());
        model.setHomedThisSession(false);
        if (model.rotaryOn())
            model.tasks().startOffsetClearAfterStop();
        // Handing the reset to the link proves nothing (a stalled Wi-Fi link holds it while the
        // laser burns on): "laser off" waits for the laser's own word.
        model.log(stopSent);
        watchStop(std::move(shown), homingUnknown);
        return;
    }
    // The laser's own last report says it is at rest.
    connection->sendWithoutWaiting(QStringLiteral("M5"));
    model.log(model.homedThisSession() ? QStringLiteral("Stop: nothing is running. The laser is off and still homed.")
                                       : QStringLiteral("Stop: nothing is running. The laser is off."));
}

bool MachineControl::streamsToLaser() const
{
    const AppModel& model = model_;
    const std::shared_ptr<GrblConnection>& connection = model.connection();
    if (!connection)
        return false;
    if (*streams_ > 0)
        return true;
    const std::optional<GrblStatus>& status = model.status();
    if (status && status->state == GrblStatus::State::jog)
        return true;
    const JobState& job = model.jobState();
    if (job.isIdle() || model.leftoverJob())
        return false;
    const JobState::Kind kind =
        job.kind == JobState::Kind::paused ? model.pausedProgress().value_or(job).kind : job.kind;
    // Over Wi-Fi a burn runs from the laser's card; everything else is streamed.
    return !connection->isNetwork() || kind == JobState::Kind::framing;
}

const QString MachineControl::resetBeforeDisconnect = QStringLiteral(
    "Sent the laser a reset (Ctrl-X) before disconnecting, to stop what Kestrelcut was sending it. If it's still "
    "running, switch it off.");
const QString MachineControl::resetBeforeDisconnectUnconfirmed = QStringLiteral(
    "Sent the laser a reset (Ctrl-X) before disconnecting, but it may not have arrived. If the laser is still "
    "running, switch it off.");

void MachineControl::publishExitStop()
{
    exitStop_->publish(streamsToLaser() ? model_.connection() : nullptr);
}

MachineControl::LastReset MachineControl::stopStreamedWork()
{
    if (!streamsToLaser())
        return LastReset::none;
    return resetAndLetGo();
}

MachineControl::LastReset MachineControl::resetAndLetGo()
{
    AppModel& model = model_;
    // The stream stops first, so nothing it queues follows the reset.
    if (const JobTaskHandle& job = model.jobTask())
        job->cancel();
    const std::shared_ptr<GrblConnection> connection = model.connection();
    exitStop_->publish(nullptr);
    connection->setEventHandler(nullptr);
    return connection->resetAndClose(lastWordMilliseconds) ? LastReset::delivered : LastReset::unconfirmed;
}

void MachineControl::sayLastReset(LastReset reset)
{
    if (reset == LastReset::delivered)
        model_.log(resetBeforeDisconnect);
    else if (reset == LastReset::unconfirmed)
        model_.log(resetBeforeDisconnectUnconfirmed);
}

} // namespace kc
