#include "app/model/machine/MachineControl.h"

#include "LaserCore/machine/GrblConnection.h"
#include "app/model/core/AppModel.h"
#include "app/model/core/ModelHooks.h"
#include "app/model/core/TasksAwait.h"
#include "app/model/editing/SheetFilter.h"
#include "app/model/machine/JogLine.h"
#include "app/model/machine/LaserChoice.h"

#include <utility>

namespace kc {

MachineControl::MachineControl(AppModel& model)
    : model_(model)
{
    // Every field `streamsToLaser` reads; a stream's own count publishes as it changes.
    exitStopWatch_ = QObject::connect(&model, &AppModel::changed, &model, [this](AppModel::Field field) {
        using Field = AppModel::Field;
        if (field == Field::connection || field == Field::jobState || field == Field::status
            || field == Field::leftoverJob)
            publishExitStop();
    });
}

MachineControl::~MachineControl()
{
    QObject::disconnect(exitStopWatch_);
    // A probe on a worker thread must not outlive the model by more than its next look.
    searchStop_.request_stop();
    // Nobody is left to tell whether the laser confirmed a stop: the wait for its answer ends here
    // rather than on a later turn of the event loop, which may never come.
    if (pendingStop_)
        pendingStop_->token->cancelAndEndWaits();
}

// Framing

void MachineControl::frame(bool faint)
{
    AppModel& model = model_;
    if (!model.connection()) {
        model.setShowNotConnectedAlert(true);
        return;
    }
    // Busy, the laser's own job shows what holds it; otherwise nothing moves until it is resumed,
    // not even the homing a frame may need first.
    if (!model.isBusy() && refusedWhileHeld(QStringLiteral("frame")))
        return;
    if (faint) {
        if (const std::optional<QString> refusal = beamRefusal()) {
            model.setLastError(*refusal);
            return;
        }
    }
    if (const std::optional<QString> refusal = lockRefusingFrame()) {
        model.setLastError(*refusal);
        return;
    }
    if (faint && isInfraredModule() && !model.infraredWarned()) {
        model.setConfirmInfrared([weak = QPointer<AppModel>(&model)] {
            if (weak)
                weak->machine().frame(true);
        });
        return;
    }
    if (needsHomingFirst()) {
        model.tasks().startCommand(homeThenFrameTask(QPointer<AppModel>(&model), faint));
        return;
    }
    std::shared_ptr<GrblConnection> connection = model.connection();
    if (!connection || model.isBusy())
        return;

    GCodeGenerator generator = makeGenerator();
    const std::vector<JobProblem> problems = generator.validate(sheetFilteredDocument(model));
    if (!problems.empty()) {
        model.setLastError(problems.front().description());
        return;
    }
    model.setJobState(JobState::framing());
    model.tasks().startJob([this, weak = QPointer<AppModel>(&model), generator = std::move(generator), faint,
                            connection = std::move(connection)](JobTaskHandle job) {
        return runFrameTask(weak, generator, faint, connection, std::move(job));
    });
}

std::optional<QString> MachineControl::lockRefusingFrame() const
{
    // Homed first, the lock is gone by the time the frame starts; otherwise it is said before
    // any question about the laser firing is asked.
    if (needsHomingFirst())
        return std::nullopt;
    return lockedRefusal(QStringLiteral("frame"));
}

void MachineControl::frameWithFaintLine()
{
    if (model_.connection()) {
        if (!model_.isBusy() && refusedWhileHeld(QStringLiteral("frame")))
            return;
        if (const std::optional<QString> refusal = beamRefusal()) {
            model_.setLastError(*refusal);
            return;
        }
        if (const std::optional<QString> refusal = lockRefusingFrame()) {
            model_.setLastError(*refusal);
            return;
        }
    }
    // Confirming the glasses warning counts as accepting the faint-laser question too.
    auto confirmed = [weak = QPointer<AppModel>(&model_)] {
        if (!weak)
            return;
        weak->setFaintFrameWarned(true);
        weak->machine().frame(true);
    };
    if (isInfraredModule() && !model_.infraredWarned()) {
        model_.setConfirmInfrared(std::move(confirmed));
        return;
    }
    if (model_.faintFrameWarned() || model_.skipFaintWarning()) {
        frame(true);
        return;
    }
    model_.setConfirmLaserOn(
        LaserOnRequest{QStringLiteral("Frame with a faint laser line"), std::move(confirmed), true});
}

QCoro::Task<void> MachineControl::homeThenFrameTask(QPointer<AppModel> model, bool faint)
{
    model->log(QStringLiteral("Homing first, so the frame shows the right place…"));
    const bool homed = co_await model->machine().home(false);
    if (homed && model)
        model->machine().frame(faint);
}

// Jogging

void MachineControl::jog(double dx, double dy, double feed)
{
    std::shared_ptr<GrblConnection> connection = model_.connection();
    if (!connection || model_.isBusy())
        return;
    if (refusedWhileHeld(QStringLiteral("jog"), GrblConnection::Needs::idleOrJog))
        return;
    model_.tasks().startCommand(runJogTask(std::move(connection), dx, dy, feed));
}

QCoro::Task<void> MachineControl::runJogTask(std::shared_ptr<GrblConnection> connection, double dx, double dy,
                                             double feed, double timeoutSeconds)
{
    // A distance or feed that is not a number would reach the controller as text it cannot
    // read, or as exponent notation it misreads; such a jog sends nothing.
    const std::optional<QString> line = JogLine::text(dx, dy, feed);
    if (!line)
        co_return;
    co_await awaitResult(connection->send(*line, timeoutSeconds));
}

bool MachineControl::needsHomingFirst() const
{
    return model_.profile().supportsHoming && !model_.homedThisSession() && !model_.rotaryOn();
}

bool MachineControl::isInfraredModule() const
{
    return LaserChoice::isInfraredModule(model_);
}

LaserChoice* MachineControl::laserChoice() const
{
    return model_.hooks().installedLaserChoice();
}

void MachineControl::closeQuietly(const std::shared_ptr<GrblConnection>& connection)
{
    if (!connection)
        return;
    connection->setEventHandler(nullptr);
    connection->close();
}

} // namespace kc
