#include "app/model/machine/MachineControl.h"

#include "LaserCore/machine/GrblCodes.h"
#include "LaserCore/machine/GrblConnection.h"
#include "app/model/core/AppModel.h"

#include <variant>

namespace kc {

namespace {

// Seconds after the window's last line from which a report of Idle shows that line done: a report
// asked for just before the line may come a little after it.
constexpr double ownLineSettles = 1.0;

const QString lockedWithRotary =
    QStringLiteral("The laser is locked. Click Unlock (Rotary is on, so it can't home).");
const QString locked = QStringLiteral("The machine is locked. Click Home to unlock it.");
const QString lockedWithoutHoming = QStringLiteral(
    "The laser is locked. It can't home, so after a stop or an alarm its position may be off: check where the head "
    "is, then click Unlock.");

// An alarm on a laser that cannot home: homing is no way out, and nothing will find the corner
// again, so the text says so.
QString alarmWithoutHoming(std::int64_t code)
{
    if (code == 3)
        return QStringLiteral("Stopped while moving, so the laser may have lost its place, and it can't home to find "
                              "it again. Check where the head is, then click Unlock.");
    return QStringLiteral("The laser is locked (alarm ") + QString::number(code)
        + QStringLiteral("). It can't home, so its position may be off: check where the head is, then click Unlock.");
}

} // namespace

const QString MachineControl::stoppedAnswering = QStringLiteral("The laser stopped answering.");

QString MachineControl::alarmSentence(std::int64_t code) const
{
    const bool canHome = model_.rotaryOn() || model_.profile().supportsHoming;
    return canHome ? GrblCodes::alarm(code) : alarmWithoutHoming(code);
}

QString MachineControl::lockedText() const
{
    return model_.rotaryOn() ? lockedWithRotary : !model_.profile().supportsHoming ? lockedWithoutHoming : locked;
}

void MachineControl::handleConnectionEvent(const GrblEvent& event)
{
    AppModel& model = model_;
    if (const auto* status = std::get_if<GrblEvents::Status>(&event)) {
        const AppModel::Batch batch(model);
        const std::optional<GrblStatus> before = model.status();
        // The setter stores an equal report without telling anyone.
        model.setStatus(status->report);
        followHold(before, status->report);
        if (status->report.state == GrblStatus::State::idle && lastLineWritten_
            && model.clock().now() - *lastLineWritten_ > Clock::fromSeconds(ownLineSettles))
            restSinceLastLine_ = true;
        if (startedByItself(before, status->report))
            followLeftoverJob(model.connection());
        followLaserPause(before, *status);
        followUnlock(status->report);
        if (status->report.state == GrblStatus::State::alarm && !model.alarmMessage()) {
            model.setAlarmMessage(lockedText());
        } else if (status->report.state == GrblStatus::State::idle && model.alarmMessage()) {
            // Idle is unlocked, whoever unlocked it: a report still in alarm that crossed the
            // "$X" on the wire must not leave the lock shown.
            model.setAlarmMessage(std::nullopt);
        }
    } else if (const auto* alarm = std::get_if<GrblEvents::Alarm>(&event)) {
        const AppModel::Batch batch(model);
        model.setAlarmMessage(alarmSentence(alarm->code));
        model.setHomedThisSession(false);
    } else if (const auto* message = std::get_if<GrblEvents::Message>(&event)) {
        // The controller's banner after a reset: it has forgotten where it is. The connection's
        // own notes and the controller's other messages are not shown.
        if (message->text.startsWith(QStringLiteral("Grbl ")))
            model.setHomedThisSession(false);
        else if (message->text == QStringLiteral("[MSG:Caution: Unlocked]"))
            noteUnlockAnswered(model.connection());
    } else if (const auto* console = std::get_if<GrblEvents::Console>(&event)) {
        if (console->sent) {
            lastLineWritten_ = model.clock().now();
            restSinceLastLine_ = false;
        }
        model.log(console->text, console->sent);
    } else if (std::holds_alternative<GrblEvents::Disconnected>(event)) {
        const AppModel::Batch batch(model);
        const bool wasConnected = model.connectionState().isConnected();
        const std::optional<GrblConnection::SilentEnd> silent =
            model.connection() ? model.connection()->silentEnd() : std::nullopt;
        sayPendingStop();
        pendingUnlock_.reset();
        model.setUnlockAwaitsLaser(false);
        closeQuietly(model.connection());
        model.setConnection(nullptr);
        model.setStatus(std::nullopt);
        model.setStopAwaitsLaser(false);
        model.setHomedThisSession(false);
        if (silent) {
            model.log(QStringLiteral("The laser stopped answering for ") + QString::number(silent->seconds)
                      + (silent->resetDelivered
                             ? QStringLiteral(" s. Sent it a reset (Ctrl-X) to stop any job, and closed the link.")
                             : QStringLiteral(" s. Sent it a reset (Ctrl-X) to stop any job, but it may not have "
                                              "arrived; closed the link. If it is still moving, switch it off.")));
        }
        model.setConnectionState(ConnectionState::failed(silent ? MachineControl::stoppedAnswering
                                                                : QStringLiteral("The laser was disconnected.")));
        // The job's task ends by its own failure: the stream fails with the link, a card job
        // loses touch.
        model.setJobState(JobState::idle());
        if (wasConnected)
            model.setShowDisconnectedAlert(true);
    }
}

void MachineControl::disconnect()
{
    AppModel& model = model_;
    const AppModel::Batch batch(model);
    sayPendingStop();
    // Work the window streams would go on with nobody sending the rest: it is reset first.
    sayLastReset(stopStreamedWork());
    pendingUnlock_.reset();
    model.setUnlockAwaitsLaser(false);
    if (const JobTaskHandle& job = model.jobTask())
        job->cancel();
    closeQuietly(model.connection());
    model.setConnection(nullptr);
    model.setConnectionState(ConnectionState::disconnected());
    model.setStatus(std::nullopt);
    model.setStopAwaitsLaser(false);
    model.setHomedThisSession(false);
}

bool MachineControl::startedByItself(const std::optional<GrblStatus>& before, const GrblStatus& report) const
{
    const AppModel& model = model_;
    if (report.state != GrblStatus::State::run || !before || before->state != GrblStatus::State::idle)
        return false;
    // Only a link the model holds and uses: the connect's handshake deals with a job found then.
    if (!model.connection() || !model.connectionState().isConnected())
        return false;
    if (model.isBusy() || model.homing() || !model.jobState().isIdle() || model.leftoverJob() || *streams_ > 0)
        return false;
    // A motion line of the window's (a focus move) runs the laser too: only a laser seen at rest
    // well after the window's last line started the job by itself.
    return restSinceLastLine_;
}

} // namespace kc
