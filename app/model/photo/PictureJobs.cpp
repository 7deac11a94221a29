/*
 * Supplies the default workers of the picture jobs, the thread pool for burn previews, and the
 * rule that keeps the preview cache within its budget. Each model gets one bookkeeping object,
 * found among its children, while the pool is shared by the process. Ask numbers come from a
 * single rising counter, so comparing two of them tells which preview was asked for later.
 */
#include "app/model/photo/PictureJobs.h"

#include "LaserCore/imaging/BackgroundRemoval.h"
#include "LaserCore/imaging/LaserReady.h"
#include "app/model/core/AppModel.h"
#include "app/model/editing/CutLines.h"
#include "app/model/photo/BurnPreviews.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <utility>

namespace kc {

PictureWorkers PictureWorkers::standard()
{
    PictureWorkers workers;
    workers.trace = tracePicture;
    workers.remover = std::make_shared<UnavailableBackgroundRemover>();
    workers.builtInRemoval = [](const QByteArray& data) {
        return BackgroundRemoval::removeBackground(data, /*croppedToSubject*/ false);
    };
    workers.enhance = [](const QByteArray& data) { return LaserReady::enhance(data); };
    workers.renderPreview = [](const PreviewRequest& request) {
        return BurnPreviewCache::renderBurnPreview(request.data, request.adjustments, request.method, request.width,
                                               request.height, request.lineInterval);
    };
    return workers;
}

PictureJobs::PictureJobs(AppModel& model) : QObject(&model) {}

PictureJobs& PictureJobs::of(AppModel& model)
{
    // The constructor makes the object a child of the model, so the next call finds it here
    // instead of making another.
    if (auto* jobs = model.findChild<PictureJobs*>(QString(), Qt::FindDirectChildrenOnly))
        return *jobs;
    return *new PictureJobs(model);
}

QThreadPool& PictureJobs::previewPool()
{
    static QThreadPool* const pool = [] {
        // Never deleted: a render may still be running when the process ends, and a pool's
        // destructor would wait for it.
        auto* made = new QThreadPool;
        made->setObjectName(QStringLiteral("burn previews"));
        made->setThreadPriority(QThread::LowPriority);
        // Half the cores: 8 give 4 threads, while a single core would give 0 and is raised to 1.
        made->setMaxThreadCount(std::max(1, QThread::idealThreadCount() / 2));
        return made;
    }();
    return *pool;
}

void PictureJobs::previewStored(QHash<QString, QImage>& previews, const QString& key, std::uint64_t requestMark)
{
    // Storing counts as asking, and the mark is taken after it, so the new preview's own number is
    // not above `storeMark_`.
    previewAsked(key);
    storeMark_ = askCount_;

    qint64 total = 0;
    for (auto it = previews.cbegin(); it != previews.cend(); ++it)
        total += it.value().sizeInBytes();
    if (total <= previewBudget)
        return;

    std::vector<std::pair<std::uint64_t, QString>> droppable;
    for (auto it = previews.cbegin(); it != previews.cend(); ++it) {
        const std::uint64_t asked = previewAsks_.value(it.key());
        // With a budget of 100, previews of 50 (asked 3), 40 (asked 5) and a new one of 30 total
        // 120. At `requestMark` 4 only the first may go, which leaves 70. If none may go, the
        // cache stays over budget.
        if (it.key() != key && asked <= requestMark)
            droppable.emplace_back(asked, it.key());
    }
    std::sort(droppable.begin(), droppable.end());
    for (const auto& [asked, dropped] : droppable) {
        if (total <= previewBudget)
            break;
        total -= previews.value(dropped).sizeInBytes();
        previews.remove(dropped);
        previewAsks_.remove(dropped);
    }
}

} // namespace kc
