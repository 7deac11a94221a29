#include "app/model/editing/SVGImportQueue.h"

#include "app/model/core/AppModel.h"
#include "app/model/core/CancelToken.h"
#include "app/model/core/Sleeper.h"
#include "app/model/core/Tasks.h"
#include "app/model/core/TasksAwait.h"
#include "app/model/editing/SVGImport.h"

#include <QFileInfo>
#include <QPointer>

#include <exception>
#include <optional>
#include <utility>

namespace kc {

SVGImportQueue::SVGImportQueue(AppModel& model)
    : QObject(&model)
    , worker([](const QString& path) { return SVGImporter::importSVG(SVGImport::readFile(path)); })
{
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
        model->tasks().startCommand(announce(model, name, done), done);

        std::optional<SVGImporter::Result> result;
        std::exception_ptr failure;
        try {
            // The task is made before it is awaited: a temporary inside the await expression
            // would be destroyed twice by the compiler's coroutine code.
            auto running = runWorker([work = queue.worker, path] { return work(path); });
            result = co_await std::move(running);
        } catch (...) {
            failure = std::current_exception();
        }
        done->cancel();
        if (!model)
            co_return;
        of(*model).paths_.pop_front();
        if (result)
            SVGImport(*model).place(std::move(*result), name);
        else
            model->report(failure);
    }
}

QCoro::Task<void> SVGImportQueue::announce(QPointer<AppModel> model, QString name, std::shared_ptr<CancelToken> done)
{
    if (!model)
        co_return;
    const std::shared_ptr<Sleeper> sleeper = model->tasks().sharedSleeper();
    const bool wholeTime = co_await sleeper->sleep(announceDelay, done);
    if (wholeTime && model && !done->isCancelled())
        model->log(QStringLiteral("Importing \u201C%1\u201D\u2026").arg(name));
}

} // namespace kc
