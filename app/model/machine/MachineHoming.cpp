/*
 * Homes the laser and jogs its focus axis over the model's current connection. Both actions first
 * pass through refusedWhileHeld, which puts the reason for a refusal in the model's last error.
 * Homing is a coroutine that marks the model as homing until its follow-up work is done, and that
 * mark turns away focus moves and a second homing; a focus move is handed to the model's tasks as
 * a command.
 */
#include "app/model/machine/MachineControl.h"

#include "LaserCore/machine/GrblConnection.h"
#include "LaserCore/machine/ZFocus.h"
#include "app/model/core/AppModel.h"
#include "app/model/core/Defaults.h"
#include "app/model/core/TasksAwait.h"

#include <exception>

namespace kc {

namespace {

const QString seenFocusGuide = QStringLiteral("seenFocusGuide");

} // namespace

QCoro::Task<bool> MachineControl::home(bool offerFocusGuide)
{
    // The model can be destroyed while this coroutine is suspended, so it is checked again after
    // each wait; the shared pointer keeps the link's object alive meanwhile.
    const QPointer<AppModel> model(&model_);
    const std::shared_ptr<GrblConnection> connection = model_.connection();
    // A call during a running homing sends no second "$H" and doesn't wait: it returns the flag as
    // it stands.
    if (!connection || model_.homing())
        co_return model_.homedThisSession();
    if (refusedWhileHeld(QStringLiteral("home"), GrblConnection::Needs::idleOrAlarm))
        co_return false;

    {
        const AppModel::Batch batch(model_);
        // A later report still in alarm sets the locked text again, as handleConnectionEvent fills
        // an empty message.
        model_.setAlarmMessage(std::nullopt);
        model_.setHoming(true);
    }
    std::exception_ptr failure;
    try {
        co_await awaitResult(connection->send(QStringLiteral("$H"), homingTimeout));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!model)
        co_return false;
    if (failure) {
        model->report(failure);
        model->setHoming(false);
        co_return false;
    }
    model->setHomedThisSession(true);
    // GRBL answers "$H" once the cycle has ended at rest. The report that says so may still be on
    // its way, and what comes right after the homing (a burn, a frame) is judged by the last one.
    if (std::optional<GrblStatus> status = model->status(); status && status->state == GrblStatus::State::home) {
        status->state = GrblStatus::State::idle;
        status->stateText = GrblStatus::rawValue(GrblStatus::State::idle);
        model->setStatus(std::move(status));
    }
    // Homing is still marked here, so no focus move can slip in before the offsets are dealt with.
    co_await clearLeftoverOffsets(model, connection);
    if (!model)
        co_return false;
    if (offerFocusGuide && !model->defaults().boolValue(seenFocusGuide)) {
        model->defaults().setBool(seenFocusGuide, true);
        model->setShowFocusGuide(true);
    }
    model->setHoming(false);
    co_return true;
}

bool MachineControl::hasZAxis() const
{
    if (!model_.connectionState().isConnected())
        return false;
    return ZFocus::hasZ(model_.laserSettings(), model_.zAxisMode());
}

void MachineControl::moveFocus(double dz)
{
    std::shared_ptr<GrblConnection> connection = model_.connection();
    if (!connection || model_.isBusy() || model_.homing() || !hasZAxis())
        return;
    if (refusedWhileHeld(QStringLiteral("move the focus")))
        return;
    model_.tasks().startCommand(
        runFocusMoveTask(std::move(connection), ZFocus::jogCommand(dz, ZFocus::feed(model_.laserSettings()))));
}

QCoro::Task<void> MachineControl::runFocusMoveTask(std::shared_ptr<GrblConnection> connection, QString line)
{
    co_await awaitResult(connection->send(line, ModelTasks::replyTimeout));
}

} // namespace kc
