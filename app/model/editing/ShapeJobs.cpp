#include "app/model/editing/ShapeJobs.h"

#include "LaserCore/base/RunningCount.h"
#include "LaserCore/base/UserError.h"
#include "LaserCore/vector/PathOps.h"
#include "app/model/core/AppModel.h"
#include "app/model/core/CancelToken.h"
#include "app/model/core/Sleeper.h"
#include "app/model/core/Tasks.h"
#include "app/model/core/TasksAwait.h"
#include "app/model/editing/GiveBackMemory.h"

#include <QHash>

#include <exception>
#include <utility>

namespace kc {

namespace {

// The workers of every model's shape operations that have not ended.
RunningCount& workers()
{
    static RunningCount* const all = new RunningCount; // never destroyed: see RunningCount
    return *all;
}

// "Welding" → "welding", for the middle of a sentence.
QString lowered(const QString& doing)
{
    return doing.isEmpty() ? doing : doing.front().toLower() + doing.mid(1);
}

// Every item the operation read is still in the design, equal in every field to what it read.
bool inputsUnchanged(const AppModel& model, const std::vector<JobItem>& inputs)
{
    QHash<QUuid, const JobItem*> inDesign;
    for (const JobItem& item : model.document().items)
        inDesign.insert(item.id, &item);
    for (const JobItem& input : inputs) {
        const JobItem* current = inDesign.value(input.id, nullptr);
        if (!current || !(*current == input))
            return false;
    }
    return true;
}

} // namespace

int ShapeJobs::runningWorkers()
{
    return workers().running();
}

ShapeJobs::ShapeJobs(AppModel& model)
    : QObject(&model)
{
}

ShapeJobs::~ShapeJobs()
{
    stop_.request_stop();
}

ShapeJobs& ShapeJobs::of(AppModel& model)
{
    if (auto* jobs = model.findChild<ShapeJobs*>(QString(), Qt::FindDirectChildrenOnly))
        return *jobs;
    return *new ShapeJobs(model);
}

bool ShapeJobs::start(Job job)
{
    auto* model = static_cast<AppModel*>(parent());
    if (running_) {
        model->log(QStringLiteral("%1 is still under way. Wait for it, or press Escape to stop it.").arg(doing_));
        return false;
    }
    running_ = true;
    doing_ = job.doing;
    stop_ = std::stop_source();
    announcing_ = std::make_shared<CancelToken>();
    model->tasks().startCommand(announce(QPointer<AppModel>(model), doing_, announcing_), announcing_);
    model->tasks().startCommand(run(QPointer<AppModel>(model), std::move(job), stop_.get_token(), announcing_));
    return true;
}

void ShapeJobs::cancel()
{
    if (!running_)
        return;
    stop_.request_stop();
    auto* model = static_cast<AppModel*>(parent());
    model->log(QStringLiteral("Stopped %1.").arg(lowered(doing_)));
    // The worker ends at its next look at the stop; the next operation may start at once.
    end();
    emit finished();
}

void ShapeJobs::cancelQuietly()
{
    if (!running_)
        return;
    stop_.request_stop();
    end();
    emit finished();
}

void ShapeJobs::end()
{
    if (announcing_)
        announcing_->cancel();
    announcing_.reset();
    running_ = false;
}

QCoro::Task<void> ShapeJobs::run(QPointer<AppModel> model, Job job, std::stop_token stop,
                                 std::shared_ptr<CancelToken> announcing)
{
    Apply apply;
    std::exception_ptr failure;
    try {
        // The task is made before it is awaited: a temporary inside the await expression would be
        // destroyed twice by the compiler's coroutine code.
        auto counted = std::make_shared<RunningCount::Scope>(workers());
        auto running = runStoppableWorker(
            stop, [work = std::move(job.work), tooComplex = job.tooComplex, stop, counted = std::move(counted)]() mutable {
                const std::shared_ptr<RunningCount::Scope> ending = std::move(counted); // ends the count on return
                ClipperAdapter::SweepBudget budget(PathOps::operationLimits, stop);
                try {
                    return work(budget);
                } catch (const ClipperAdapter::TooMuchWork&) {
                    giveBackMemory();
                    throw UserError(tooComplex);
                } catch (...) {
                    giveBackMemory();
                    throw;
                }
            });
        apply = co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    announcing->cancel();
    // A stopped operation leaves the design as it was, even when its worker finished first; the
    // stop already ended it here.
    if (!model || stop.stop_requested())
        co_return;
    ShapeJobs& jobs = of(*model);
    // The state is settled before the result goes in, so that everything the change sets off
    // sees no operation running.
    jobs.end();
    if (failure)
        model->report(failure);
    else if (!inputsUnchanged(*model, job.inputs))
        model->log(QStringLiteral("The shapes changed while %1, so the design was left as it is. Try again.")
                       .arg(lowered(job.doing)));
    else if (apply)
        apply(*model);
    if (model)
        emit of(*model).finished();
}

QCoro::Task<void> ShapeJobs::announce(QPointer<AppModel> model, QString doing, std::shared_ptr<CancelToken> done)
{
    if (!model)
        co_return;
    const std::shared_ptr<Sleeper> sleeper = model->tasks().sharedSleeper();
    const bool wholeTime = co_await sleeper->sleep(announceDelay, done);
    if (wholeTime && model && !done->isCancelled())
        model->log(QStringLiteral("%1\u2026 Press Escape to stop.").arg(doing));
}

} // namespace kc
