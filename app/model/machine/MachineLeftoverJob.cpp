#include "app/model/machine/MachineControl.h"

#include "LaserCore/machine/GrblConnection.h"
#include "app/model/core/AppModel.h"
#include "app/model/core/Sleeper.h"

#include <exception>

namespace kc {

namespace {

// How far the job is, from the report's SD-card field when it has one, else as it was.
JobState progressOf(const GrblStatus& status, const JobState& before)
{
    if (status.sdProgress)
        return JobState::card(*status.sdProgress);
    return before.kind == JobState::Kind::running ? before : JobState::running(0, 0);
}

// Shows the job as the laser reports it: paused while it holds (keeping the progress to return
// to), else running.
void showLeftoverJob(AppModel& model, const GrblStatus& status, const JobState& before)
{
    const JobState progress = progressOf(status, before);
    const AppModel::Batch batch(model);
    if (GrblConnection::isHeld(status.state)) {
        model.setPausedProgress(progress);
        model.setJobState(JobState::paused());
    } else {
        model.setJobState(progress);
    }
}

} // namespace

const QString MachineControl::leftoverJobPaused =
    QStringLiteral("The laser is paused with a job. Resume it or stop it.");
const QString MachineControl::leftoverJobRunning =
    QStringLiteral("The laser is running a job (perhaps from its SD card). Let it finish, or stop it.");
const QString MachineControl::leftoverJobEnded = QStringLiteral("The laser's job has ended.");
const QString MachineControl::leftoverHeldEnded = QStringLiteral("The laser is idle now.");

void MachineControl::followLeftoverJob(const std::shared_ptr<GrblConnection>& connection)
{
    AppModel& model = model_;
    const std::optional<GrblStatus> status = connection->lastStatus();
    const bool held = status && GrblConnection::isHeld(status->state);
    const bool door = status && status->state == GrblStatus::State::door;
    {
        // Nothing of this job was sent from here: it is followed, never credited with a line.
        const AppModel::Batch batch(model);
        if (status)
            showLeftoverJob(model, *status, JobState::running(0, 0));
        else
            model.setJobState(JobState::running(0, 0));
        model.setLeftoverJob(true);
        model.setJobStarted(std::nullopt);
    }
    model.log(door ? doorOpened : held ? leftoverJobPaused : leftoverJobRunning);
    model.tasks().startJob([this, weak = QPointer<AppModel>(&model), connection, door](JobTaskHandle job) {
        return runLeftoverJob(weak, connection, door, std::move(job));
    });
}

QCoro::Task<void> MachineControl::runLeftoverJob(QPointer<AppModel> model, std::shared_ptr<GrblConnection> connection,
                                                 bool foundAtDoor, JobTaskHandle job)
{
    const std::shared_ptr<Sleeper> sleeper = model_.tasks().sharedSleeper();
    // A laser its door stopped may have had no job at all (the door opened at rest): its end is
    // called a job's end only once it was seen running.
    bool seenRunning = !foundAtDoor;
    std::exception_ptr failure;
    try {
        for (;;) {
            co_await sleeper->sleep(cardLookInterval, tokenOf(job));
            if (!model || job->isCancelled() || model->connection() != connection || model->jobTask() != job)
                break;
            const std::optional<GrblStatus>& status = model->status();
            if (!status)
                continue;
            if (status->state == GrblStatus::State::idle || status->state == GrblStatus::State::alarm) {
                if (status->state == GrblStatus::State::idle)
                    model->log(seenRunning ? leftoverJobEnded : leftoverHeldEnded);
                break;
            }
            if (status->state == GrblStatus::State::run || status->state == GrblStatus::State::jog)
                seenRunning = true;
            // Checking, homing and sleeping are left as they are until the laser says more.
            if (!GrblConnection::isWorking(status->state) && !GrblConnection::isHeld(status->state))
                continue;
            const JobState shown = model->jobState();
            showLeftoverJob(*model, *status,
                            shown.kind == JobState::Kind::paused
                                ? model->pausedProgress().value_or(JobState::running(0, 0))
                                : shown);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // However the following ended (the job over, Stop, a lost link), the job shown is no longer
    // one the laser was found with.
    if (model) {
        const AppModel::Batch batch(*model);
        model->setLeftoverJob(false);
        if (model->jobTask() == job)
            model->setJobState(JobState::idle());
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace kc
