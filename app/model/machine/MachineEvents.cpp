#include "app/model/machine/MachineControl.h"

#include "LaserCore/machine/GrblCodes.h"
#include "LaserCore/machine/GrblConnection.h"
#include "app/model/core/AppModel.h"

#include <variant>

namespace kc {

namespace {

const QString lockedWithRotary =
    QStringLiteral("The laser is locked. Click Unlock (Rotary is on, so it can't home).");
const QString locked = QStringLiteral("The machine is locked. Click Home to unlock it.");

} // namespace

void MachineControl::handleConnectionEvent(const GrblEvent& event)
{
    AppModel& model = model_;
    if (const auto* status = std::get_if<GrblEvents::Status>(&event)) {
        // The setter stores an equal report without telling anyone.
        model.setStatus(status->report);
        if (status->report.state == GrblStatus::State::alarm && !model.alarmMessage())
            model.setAlarmMessage(model.rotaryOn() ? lockedWithRotary : locked);
    } else if (const auto* alarm = std::get_if<GrblEvents::Alarm>(&event)) {
        const AppModel::Batch batch(model);
        model.setAlarmMessage(GrblCodes::alarm(alarm->code));
        model.setHomedThisSession(false);
    } else if (const auto* message = std::get_if<GrblEvents::Message>(&event)) {
        // The controller's banner after a reset: it has forgotten where it is. The connection's
        // own notes and the controller's other messages are not shown.
        if (message->text.startsWith(QStringLiteral("Grbl ")))
            model.setHomedThisSession(false);
    } else if (const auto* console = std::get_if<GrblEvents::Console>(&event)) {
        model.log(console->text, console->sent);
    } else if (std::holds_alternative<GrblEvents::Disconnected>(event)) {
        const AppModel::Batch batch(model);
        const bool wasConnected = model.connectionState().isConnected();
        closeQuietly(model.connection());
        model.setConnection(nullptr);
        model.setStatus(std::nullopt);
        model.setHomedThisSession(false);
        model.setConnectionState(ConnectionState::failed(QStringLiteral("The laser was disconnected.")));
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
    if (const JobTaskHandle& job = model.jobTask())
        job->cancel();
    closeQuietly(model.connection());
    model.setConnection(nullptr);
    model.setConnectionState(ConnectionState::disconnected());
    model.setStatus(std::nullopt);
    model.setHomedThisSession(false);
}

} // namespace kc
