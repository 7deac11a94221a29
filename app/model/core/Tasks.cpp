#include "app/model/core/Tasks.h"

#include "LaserCore/machine/GrblConnection.h"
#include "LaserCore/machine/GrblSettings.h"
#include "LaserCore/machine/ProfileFitting.h"
#include "app/model/core/AppModel.h"
#include "app/model/core/AppPreferences.h"
#include "app/model/core/Defaults.h"
#include "app/model/core/HandBack.h"
#include "app/model/core/Sleeper.h"
#include "app/model/core/TasksAwait.h"
#include "app/model/machine/MachineControl.h"

#include <QStringList>

#include <mutex>

#include <exception>
#include <utility>

namespace kc {

namespace {

const QString offsetClearCommand = QStringLiteral("G92.1");

// The top of every command task: nobody awaits it, so its failure is caught here.
QCoro::Task<void> guardedCommand(QPointer<AppModel> model, QCoro::Task<void> body,
                                 std::shared_ptr<const CancelToken> token)
{
    try {
        co_await std::move(body);
    } catch (...) {
        if (model)
            model->report(std::current_exception(), token.get());
    }
}

// The top of every job task.
QCoro::Task<void> guardedJob(QPointer<AppModel> model, JobTaskHandle job, QCoro::Task<void> body)
{
    try {
        co_await std::move(body);
    } catch (...) {
        if (model)
            model->report(std::current_exception(), &job->token());
    }
    if (model && model->jobTask() == job)
        model->setJobState(JobState::idle());
}

} // namespace

ModelTasks::ModelTasks(AppModel& model)
    : model_(model)
    , handBack_(HandBack::create(model))
    , sleeper_(std::make_shared<TimerSleeper>())
{
}

ModelTasks::~ModelTasks()
{
    handBack_->detach();
    // The model's fields are still alive: this object is destroyed before them.
    if (const std::shared_ptr<GrblConnection>& connection = model_.connection())
        connection->setEventHandler(nullptr);
    // Ended here, not on a later turn of the event loop: the cancelled task returns as it wakes.
    if (pendingClear_)
        pendingClear_->token->cancelAndEndWaits();
}

void ModelTasks::setSleeper(std::shared_ptr<Sleeper> sleeper)
{
    if (sleeper)
        sleeper_ = std::move(sleeper);
}

void ModelTasks::startCommand(QCoro::Task<void> body, std::shared_ptr<const CancelToken> token)
{
    guardedCommand(QPointer<AppModel>(&model_), std::move(body), std::move(token));
}

JobTaskHandle ModelTasks::startJob(const std::function<QCoro::Task<void>(JobTaskHandle)>& body)
{
    settleOffsetClear();
    auto job = std::make_shared<JobTask>();
    model_.setJobTask(job);
    guardedJob(QPointer<AppModel>(&model_), job, body(job));
    return job;
}

// Hand-back

void ModelTasks::handBack(std::function<void(AppModel&)> call) const
{
    handBack_->post(std::move(call));
}

std::function<void(std::function<void(AppModel&)>)> ModelTasks::handBackFromAnyThread() const
{
    return [handBack = handBack_](std::function<void(AppModel&)> call) { handBack->post(std::move(call)); };
}

std::function<void(const GrblEvent&)> ModelTasks::forwardConnectionEvent(std::weak_ptr<GrblConnection> from) const
{
    return [handBack = handBack_, from = std::move(from)](const GrblEvent& event) {
        handBack->post([event, from](AppModel& model) { model.tasks().deliverConnectionEvent(event, from); });
    };
}

std::function<void(qint64, qint64)> ModelTasks::reportStreamProgress(JobTaskHandle job) const
{
    // The newest pair waits here; one call at a time waits in the hand-back to apply it.
    struct Latest {
        std::mutex mutex;
        qint64 sent = 0;
        qint64 total = 0;
        bool posted = false;
    };
    auto latest = std::make_shared<Latest>();
    return [handBack = handBack_, job = std::move(job), latest](qint64 sent, qint64 total) {
        const std::lock_guard lock(latest->mutex);
        latest->sent = sent;
        latest->total = total;
        if (latest->posted)
            return;
        latest->posted = true;
        handBack->post([job, latest](AppModel& model) {
            qint64 newestSent = 0;
            qint64 newestTotal = 0;
            {
                const std::lock_guard lock(latest->mutex);
                newestSent = latest->sent;
                newestTotal = latest->total;
                latest->posted = false;
            }
            model.tasks().applyStreamProgress(job, newestSent, newestTotal);
        });
    };
}

void ModelTasks::deliverConnectionEvent(const GrblEvent& event, const std::weak_ptr<GrblConnection>& from)
{
    const std::shared_ptr<GrblConnection>& current = model_.connection();
    // Compared without taking a reference: the last one must never be dropped here.
    if (!current || from.owner_before(current) || current.owner_before(from))
        return;
    model_.machine().handleConnectionEvent(event);
}

void ModelTasks::applyStreamProgress(const JobTaskHandle& job, qint64 sent, qint64 total)
{
    if (!job || model_.jobTask() != job || model_.jobState().kind != JobState::Kind::running)
        return;
    model_.setJobState(JobState::running(sent, total));
}

// Setup fix

void ModelTasks::fixSetupProblem(const std::optional<QString>& fix, double timeoutSeconds)
{
    std::shared_ptr<GrblConnection> connection = model_.connection();
    if (!connection || !fix)
        return;
    if (model_.machine().refusedWhileHeld(QStringLiteral("take the fix"), GrblConnection::Needs::idleOrAlarm))
        return;
    startCommand(applySetupFix(QPointer<AppModel>(&model_), std::move(connection), *fix, timeoutSeconds));
}

QCoro::Task<void> ModelTasks::applySetupFix(QPointer<AppModel> model, std::shared_ptr<GrblConnection> connection,
                                            QString fix, double timeoutSeconds)
{
    QStringList listing;
    try {
        // A fix and the read after it are no part of a job: each keeps its time while the laser
        // holds, rather than waiting for a resume that may never come.
        using WhileHeld = GrblConnection::WhileHeld;
        co_await awaitResult(connection->send(fix, timeoutSeconds, WhileHeld::keepsTime));
        listing = co_await awaitResult(connection->send(QStringLiteral("$$"), timeoutSeconds, WhileHeld::keepsTime));
    } catch (...) {
        if (model && model->connection() == connection)
            throw;
        co_return;
    }
    if (!model || model->connection() != connection)
        co_return;

    const GrblSettings settings = GrblSettings::parse(listing.join(u'\n'));
    const AppModel::Batch batch(*model);
    model->setLaserSettings(settings);
    model->setProfile(ProfileFitting::applying(model->profile(), settings));
    model->setSetupWarnings(settings.setupProblems());
    model->log(QStringLiteral("Fixed: ") + fix);
}

// Offset clear after a stop

void ModelTasks::startOffsetClearAfterStop()
{
    if (pendingClear_)
        std::exchange(pendingClear_, std::nullopt)->token->cancel();
    const std::shared_ptr<GrblConnection>& connection = model_.connection();
    if (!connection)
        return;
    auto token = std::make_shared<CancelToken>();
    pendingClear_ = PendingOffsetClear{token, connection};
    startCommand(clearOffsetAfterStop(QPointer<AppModel>(&model_), sleeper_, token, connection), token);
}

QCoro::Task<void> ModelTasks::clearOffsetAfterStop(QPointer<AppModel> model, std::shared_ptr<Sleeper> sleeper,
                                                   std::shared_ptr<const CancelToken> token,
                                                   std::weak_ptr<GrblConnection> stopped)
{
    bool slept = co_await sleeper->sleep(offsetClearDelay, token);
    // A held laser (its door still open after the reset) is written nothing: the clear waits until
    // it runs again, or until the next job sends it first.
    while (slept && model && model->laserHold() != LaserHold::none)
        slept = co_await sleeper->sleep(heldLookInterval, token);
    if (!slept || !model)
        co_return;
    ModelTasks& tasks = model->tasks();
    // Only the clear still waiting is this one's to send; a newer stop or a job took it over.
    if (!tasks.pendingClear_ || tasks.pendingClear_->token != token)
        co_return;
    tasks.pendingClear_.reset();
    const std::shared_ptr<GrblConnection>& connection = model->connection();
    if (connection && connection == stopped.lock())
        connection->sendWithoutWaiting(offsetClearCommand);
}

void ModelTasks::settleOffsetClear()
{
    if (!pendingClear_)
        return;
    const PendingOffsetClear pending = *std::exchange(pendingClear_, std::nullopt);
    pending.token->cancel();
    // A job on the stopped link must not start with the rotary job's offset still set, nor have
    // it cleared under it half-way through.
    const std::shared_ptr<GrblConnection>& connection = model_.connection();
    if (connection && connection == pending.connection.lock())
        connection->sendWithoutWaiting(offsetClearCommand);
}

bool ModelTasks::burnShoutEnabled() const
{
    return AppPreferences::burnShout(model_.defaults());
}

} // namespace kc
