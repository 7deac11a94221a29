#include "app/model/editing/SVGImportQueue.h"

#include "LaserCore/base/RunningCount.h"
#include "app/model/core/AppModel.h"
#include "app/model/core/CancelToken.h"
#include "app/model/core/Sleeper.h"
#include "app/model/core/Tasks.h"
#include "app/model/core/TasksAwait.h"
#include "app/model/editing/GiveBackMemory.h"
#include "app/model/editing/SVGImport.h"

#include <QFileInfo>
#include <QPointer>

#include <atomic>
#include <exception>
#include <optional>
#include <utility>

namespace kc {

namespace {

// The workers of every queue that have not ended.
RunningCount& workers()
{
    static RunningCount* const all = new RunningCount; // never destroyed: see RunningCount
    return *all;
}

} // namespace

int SVGImportQueue::runningWorkers()
{
    return workers().running();
}

SVGImportQueue::SVGImportQueue(AppModel& model)
    : QObject(&model)
    , worker([](const QString& path, std::stop_token stop) {
        return SVGImporter::importSVG(SVGImport::readFile(path), std::move(stop));
    })
{
}

SVGImportQueue::~SVGImportQueue()
{
    stop_.request_stop();
}

SVGImportQueue& SVGImportQueue::of(AppModel& model)
{
    if (auto* queue = model.findChild<SVGImportQueue*>(QString(), Qt::FindDirectChildrenOnly))
        return *queue;
    return *new SVGImportQueue(model);
}

void SVGImportQueue::add(const QString& path)
{
    paths_.push_back(path);
    if (running_)
        return;
    running_ = true;
    auto* model = static_cast<AppModel*>(parent());
    model->tasks().startCommand(run(QPointer<AppModel>(model)));
}

QCoro::Task<void> SVGImportQueue::run(QPointer<AppModel> model)
{
    while (model) {
        SVGImportQueue& queue = of(*model);
        if (queue.paths_.empty()) {
            queue.running_ = false;
            emit queue.drained();
            co_return;
        }
        const QString path = queue.paths_.front();
        // "my.logo.svg" is named "my.logo": only the last extension goes.
        const QString name = QFileInfo(path).completeBaseName();
        const auto done = std::make_shared<CancelToken>();
        queue.announcing_ = done;
        model->tasks().startCommand(announce(model, name, done), done);

        queue.stop_ = std::stop_source();
        const std::stop_token stop = queue.stop_.get_token();

        std::optional<SVGImport::Prepared> result;
        std::exception_ptr failure;
        try {
            // The task is made before it is awaited: a temporary inside the await expression
            // would be destroyed twice by the compiler's coroutine code.
            auto counted = std::make_shared<RunningCount::Scope>(workers());
            auto running = runStoppableWorker(stop, [work = queue.worker, path, stop, counted = std::move(counted)]() mutable {
                const std::shared_ptr<RunningCount::Scope> ending = std::move(counted); // ends the count on return
                try {
                    // The drawing is made ready to place here too, not on the window's thread.
                    return SVGImport::prepare(work(path, stop), stop);
                } catch (...) {
                    // A stop gives its memory back after it has ended (below), not before.
                    if (!stop.stop_requested())
                        giveBackMemory();
                    throw;
                }
            });
            result = co_await std::move(running);
        } catch (...) {
            failure = std::current_exception();
        }
        done->cancel();
        // A stopped import leaves the design as it was, even when its worker finished first; the
        // drawing it read is dropped and its memory given back off the window's thread.
        if (!model || stop.stop_requested()) {
            if (model)
                giveBackMemoryLater(std::move(result));
            co_return;
        }
        of(*model).paths_.pop_front();
        if (result)
            SVGImport(*model).place(std::move(*result), name);
        else
            model->report(failure);
    }
}

void SVGImportQueue::cancel()
{
    if (paths_.empty())
        return;
    const QString name = QFileInfo(paths_.front()).completeBaseName();
    stop_.request_stop();
    if (announcing_)
        announcing_->cancel();
    // The running import ends at its worker's next look at the request; the queue is free at once.
    paths_.clear();
    running_ = false;
    auto* model = static_cast<AppModel*>(parent());
    model->log(QStringLiteral("Stopped importing \u201C%1\u201D.").arg(name));
    emit drained();
}

QCoro::Task<void> SVGImportQueue::announce(QPointer<AppModel> model, QString name, std::shared_ptr<CancelToken> done)
{
    if (!model)
        co_return;
    const std::shared_ptr<Sleeper> sleeper = model->tasks().sharedSleeper();
    const bool wholeTime = co_await sleeper->sleep(announceDelay, done);
    if (wholeTime && model && !done->isCancelled())
        model->log(QStringLiteral("Importing \u201C%1\u201D\u2026 Press Escape to stop.").arg(name));
}

} // namespace kc
