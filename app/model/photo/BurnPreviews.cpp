/*
 * Answers a redraw's request for a picture's dithered preview from the model's cache and, on a
 * miss, has it rendered on a worker pool. `burnPreview` builds the key, marks it in flight and
 * queues a call; that call starts the coroutine, which waits for the render, clears the mark and
 * replaces the item's older images. The cache and the in-flight set live in the model and are
 * changed by copying, editing and setting back. The key is marked before the call is queued, or
 * further redraws would start the same render again.
 */
#include "app/model/photo/BurnPreviews.h"

#include "LaserCore/base/NumberText.h"
#include "LaserCore/base/Rounding.h"
#include "LaserCore/base/UuidText.h"
#include "LaserCore/imaging/Dither.h"
#include "app/model/core/AppModel.h"
#include "app/model/core/Tasks.h"
#include "app/model/core/TasksAwait.h"

#include <QMetaObject>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>
#include <variant>

namespace kc {

BurnPreviewCache::BurnPreviewCache(AppModel& model) : model_(model) {}

std::optional<QString> BurnPreviewCache::previewKey(const AppModel& model, const JobItem& item)
{
    const auto* picture = std::get_if<ImageContent>(&item.content);
    if (!picture)
        return std::nullopt;
    const std::optional<Layer> layer = model.document().layer(item.layerID);
    if (!layer)
        return std::nullopt;
    // Truncating to tenths keeps tiny size changes from making a new key: 50.04 and 50.09 mm both
    // give 500, while 50.12 gives 501.
    const std::optional<qint64> width = checkedTruncate<qint64>(item.width * 10);
    const std::optional<qint64> height = checkedTruncate<qint64>(item.height * 10);
    if (!width || !height)
        return std::nullopt;

    const QChar dash(u'-');
    // Written signed: the hash's bits read as a two's-complement number.
    const auto adjustments = static_cast<qint64>(static_cast<quint64>(qHash(picture->adjustments)));
    // The id comes first because `awaitBurnPreviewRender` finds an item's older previews by that
    // prefix; moved elsewhere in the key, they would stay in the cache.
    return UuidText::canonical(item.id) + dash + QString::number(picture->data.size()) + dash +
           QString::number(adjustments) + dash + DitherMethods::rawValue(layer->dither) + dash +
           NumberText::toQString(NumberText::shortest(layer->lineInterval)) + dash + QString::number(*width) +
           QChar(u'x') + QString::number(*height);
}

std::optional<QImage> BurnPreviewCache::burnPreview(const JobItem& item)
{
    const std::optional<QString> key = previewKey(model_, item);
    if (!key)
        return std::nullopt;
    PictureJobs& jobs = PictureJobs::of(model_);
    const auto cached = model_.burnPreviews().constFind(*key);
    if (cached != model_.burnPreviews().constEnd()) {
        // A hit is reported too, since previews are dropped by how recently they were asked for.
        jobs.previewAsked(*key);
        return *cached;
    }
    if (model_.previewsInFlight().contains(*key))
        return std::nullopt;

    PreviewKeys inFlight = model_.previewsInFlight();
    inFlight.insert(*key);
    model_.setPreviewsInFlight(std::move(inFlight));

    // `previewKey` gave a key, so the item holds a picture and its layer exists; both are read
    // without another test.
    const auto& picture = std::get<ImageContent>(item.content);
    const Layer layer = *model_.document().layer(item.layerID);
    PreviewRequest request{picture.data, picture.adjustments, layer.dither, item.width, item.height,
                           layer.lineInterval};
    // Started from the event loop, after the redraw that asked: a render that ends at once (a
    // picture that does not decode) must not change the cache in the middle of a paint.
    QMetaObject::invokeMethod(
        &model_,
        [model = &model_, key = *key, id = item.id, request = std::move(request), render = jobs.workers.renderPreview,
         mark = jobs.askMark()]() mutable {
            // `mark` was captured when the preview was asked for, so the store receives that
            // moment and not the one when the render ended.
            model->tasks().startCommand(awaitBurnPreviewRender(QPointer<AppModel>(model), std::move(key), id,
                                                               std::move(request), std::move(render), mark));
        },
        Qt::QueuedConnection);
    return std::nullopt;
}

std::optional<QImage> BurnPreviewCache::renderBurnPreview(const QByteArray& data, const ImageAdjustments& adjustments,
                                                      DitherMethod method, double width, double height,
                                                      double lineInterval)
{
    const std::optional<GrayBitmap> bitmap = Dither::preview(data, adjustments, method, width, height, lineInterval);
    if (!bitmap)
        return std::nullopt;
    QImage image = bitmap->image();
    image.setDevicePixelRatio(1);
    return image;
}

// The arguments are taken by value because the coroutine outlives the call that starts it.
QCoro::Task<void> BurnPreviewCache::awaitBurnPreviewRender(QPointer<AppModel> model, QString key, QUuid item,
                                                       PreviewRequest request,
                                                       decltype(PictureWorkers::renderPreview) render,
                                                       std::uint64_t requestMark)
{
    std::optional<QImage> image;
    try {
        auto rendering = awaitResult(QtConcurrent::run(&PictureJobs::previewPool(),
                                                       [render = std::move(render), request = std::move(request)] {
                                                           return render(request);
                                                       }));
        image = co_await std::move(rendering);
    } catch (...) {
        // A render that fails stores nothing, as one that cannot decode the picture; the next
        // request renders again.
        image.reset();
    }
    // The model can be destroyed during the wait, so the pointer is tested before it is used
    // again.
    if (!model)
        co_return;

    const AppModel::Batch batch(*model);
    // The key leaves the set after a failed render as well; left in, it would make `burnPreview`
    // answer nothing for it without rendering again.
    PreviewKeys inFlight = model->previewsInFlight();
    inFlight.remove(key);
    model->setPreviewsInFlight(std::move(inFlight));
    if (!image || image->isNull())
        co_return;

    image->setDevicePixelRatio(1);
    PictureJobs& jobs = PictureJobs::of(*model);
    QHash<QString, QImage> previews = model->burnPreviews();
    const QString older = UuidText::canonical(item);
    // `erase` returns the next position, so the loop advances by itself only when it keeps an
    // entry. The new key has the same prefix, so this must run before the insert.
    for (auto it = previews.begin(); it != previews.end();) {
        if (it.key().startsWith(older)) {
            jobs.forgetPreview(it.key());
            it = previews.erase(it);
        } else {
            ++it;
        }
    }
    previews.insert(key, *image);
    // Comes before the move below, after which `previews` can no longer be relied on.
    jobs.previewStored(previews, key, requestMark);
    model->setBurnPreviews(std::move(previews));
}

} // namespace kc
