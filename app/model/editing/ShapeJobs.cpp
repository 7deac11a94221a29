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
#include <QSet>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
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
    connect(&model, &AppModel::changed, this, [this](AppModel::Field field) {
        if (field == AppModel::Field::document)
            stopWhenInputsGone();
    });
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
    if (stopping()) {
        model->log(QStringLiteral("Stopping %1\u2026 Try again in a moment.").arg(lowered(doing_)));
        return false;
    }
    if (running_) {
        model->log(QStringLiteral("%1 is still under way. Wait for it, or press Escape to stop it.").arg(doing_));
        return false;
    }
    running_ = true;
    doing_ = job.doing;
    stopHow_ = Stop::none;
    stop_ = std::stop_source();
    inputIDs_.clear();
    stopsWhenAllGone_ = job.appliesToWhatIsLeft;
    inputIDs_ = job.inputIDs;
    inputIDs_.reserve(inputIDs_.size() + job.inputs.size());
    for (const JobItem& input : job.inputs)
        inputIDs_.push_back(input.id);
    announcing_ = std::make_shared<CancelToken>();
    model->tasks().startCommand(announce(QPointer<AppModel>(model), doing_, announcing_), announcing_);
    model->tasks().startCommand(run(QPointer<AppModel>(model), std::move(job), stop_.get_token(), announcing_));
    return true;
}

void ShapeJobs::cancel()
{
    if (!running_ || stopping())
        return;
    requestStop(Stop::said);
    static_cast<AppModel*>(parent())->log(QStringLiteral("Stopping\u2026"));
}

void ShapeJobs::replace(Job job)
{
    if (!running_) {
        start(std::move(job));
        return;
    }
    requestStop(Stop::quiet);
    next_ = std::move(job);
}

void ShapeJobs::requestStop(Stop how)
{
    if (!stopping())
        stopHow_ = how;
    stop_.request_stop();
    // Nothing more is under way to announce; the worker ends at its next look at the stop.
    if (announcing_)
        announcing_->cancel();
}

void ShapeJobs::stopWhenInputsGone()
{
    if (!running_ || stopping() || inputIDs_.empty())
        return;
    QSet<QUuid> inDesign;
    const std::vector<JobItem>& items = static_cast<AppModel*>(parent())->document().items;
    inDesign.reserve(qsizetype(items.size()));
    for (const JobItem& item : items)
        inDesign.insert(item.id);
    const auto isGone = [&](const QUuid& id) { return !inDesign.contains(id); };
    const bool gone = stopsWhenAllGone_ ? std::all_of(inputIDs_.begin(), inputIDs_.end(), isGone)
                                        : std::any_of(inputIDs_.begin(), inputIDs_.end(), isGone);
    if (gone)
        requestStop(Stop::quiet);
}

void ShapeJobs::stopped()
{
    auto* model = static_cast<AppModel*>(parent());
    const Stop how = stopHow_;
    const QString doing = doing_;
    end();
    if (how == Stop::said)
        model->log(QStringLiteral("Stopped %1.").arg(lowered(doing)));
    emit finished();
    if (std::optional<Job> next = std::exchange(next_, std::nullopt))
        start(std::move(*next));
}

void ShapeJobs::end()
{
    if (announcing_)
        announcing_->cancel();
    announcing_.reset();
    inputIDs_.clear();
    running_ = false;
}

QCoro::Task<void> ShapeJobs::run(QPointer<AppModel> model, Job job, std::stop_token stop,
                                 std::shared_ptr<CancelToken> announcing)
{
    if (job.gather) {
        while (model && !stop.stop_requested() && !job.gather(*model))
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!model)
            co_return;
        if (stop.stop_requested()) {
            announcing->cancel();
            of(*model).stopped();
            co_return;
        }
    }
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
                    // A stop gives its memory back once it has been said (see run), not before.
                    if (!stop.stop_requested())
                        giveBackMemory();
                    throw;
                }
            });
        apply = co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    announcing->cancel();
    if (!model)
        co_return;
    ShapeJobs& jobs = of(*model);
    // A stopped operation leaves the design as it was, even when its worker finished first. Its
    // result and the memory its worker used go back off the window's thread, after the stop.
    if (stop.stop_requested()) {
        jobs.stopped();
        giveBackMemoryLater(std::move(apply));
        co_return;
    }
    // The state is settled before the result goes in, so that everything the change sets off
    // sees no operation running.
    jobs.end();
    if (failure)
        model->report(failure);
    else if (!job.appliesToWhatIsLeft && !inputsUnchanged(*model, job.inputs))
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
