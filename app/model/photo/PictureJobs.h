#pragma once

#include "LaserCore/document/DitherMethod.h"
#include "LaserCore/document/ImageAdjustments.h"
#include "LaserCore/geometry/Polyline.h"
#include "app/model/photo/BackgroundRemover.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QThreadPool;

namespace kc {

class AppModel;

// What one burn preview is rendered from: copies of the picture and of its layer's settings.
struct PreviewRequest {
    QByteArray data;
    ImageAdjustments adjustments;
    DitherMethod method = DitherMethod::stucki;
    double width = 0;        // mm
    double height = 0;       // mm
    double lineInterval = 0; // mm
};

// The off-thread steps of the picture jobs. Each is a plain function of copies, so tests can
// hold one on a latch or make it fail; the defaults are the core's operations.
struct PictureWorkers {
    // The picture's outlines (or its subject's silhouette) in the tracer's own units.
    std::function<QCoro::Task<std::vector<Polyline>>(QByteArray data, bool silhouette)> trace;
    // The downloaded remover; shared, since a running cut-out outlives a replaced one.
    std::shared_ptr<BackgroundRemover> remover;
    // The built-in subject cut-out, run on the thread pool when the downloaded remover fails;
    // throws BackgroundRemoval::Failure.
    std::function<QByteArray(const QByteArray& data)> builtInRemoval;
    // The laser-ready enhancement, run on the thread pool; nothing when it fails.
    std::function<std::optional<QByteArray>(const QByteArray& data)> enhance;
    // The burn preview, run on the preview pool; nothing when the picture does not decode.
    std::function<std::optional<QImage>(const PreviewRequest& request)> renderPreview;

    // The core's operations, and the stand-in remover.
    static PictureWorkers standard();
};

// The per-model side of the picture jobs: their workers and the bookkeeping the model's fields
// do not show (how recently each burn preview was asked for, how often each photo was cropped).
// A child of the model, made on first use, so it lives exactly as long as the model; tasks copy
// what they need from it and look it up again only while the model still exists.
class PictureJobs : public QObject {
    Q_OBJECT

public:
    // Pixels the burn previews may hold before the least recently asked are dropped.
    static constexpr qint64 defaultPreviewBudget = qint64(512) * 1024 * 1024;

    static PictureJobs& of(AppModel& model);

    PictureWorkers workers = PictureWorkers::standard();
    qint64 previewBudget = defaultPreviewBudget;

    // The pool burn previews render on: low thread priority and fewer threads than cores, so a
    // burst of previews (a resize) never holds back traces, photo edits or packing. Shared by
    // every model of the process and never destroyed before its work ends.
    static QThreadPool& previewPool();

    // --- Burn preview bookkeeping (UI thread) ---

    // A cached preview was just asked for.
    void previewAsked(const QString& key) { previewAsks_[key] = ++askCount_; }
    // What a request for a preview remembers: previews asked after it are the ones drawn since
    // the last preview was stored, so on screen with the requested one.
    std::uint64_t askMark() const { return storeMark_; }
    // `key` was just stored in `previews` (a render requested at `requestMark`). Drops, least
    // recently asked first, other previews until `previews` is within the budget, but none asked
    // after `requestMark`: those are on screen, and dropping them would have the next redraw
    // render them again and drop others, for ever.
    void previewStored(QHash<QString, QImage>& previews, const QString& key, std::uint64_t requestMark);
    void forgetPreview(const QString& key) { previewAsks_.remove(key); }

    // A render of `item` is requested: the flag its worker reads before it starts. The flag of
    // the item's previous request is raised, so that a render still waiting for a thread when a
    // newer size is asked for (each step of a resize) is passed over instead of making a preview
    // nobody will see.
    std::shared_ptr<std::atomic<bool>> renderRequested(const QUuid& item);
    // The render of `flag` has ended.
    void renderEnded(const QUuid& item, const std::shared_ptr<std::atomic<bool>>& flag);

    // --- Crops (UI thread) ---

    // How many times the item's photo record was cropped; a photo job that sees a different
    // count at its end worked on a picture that is no longer the record's.
    std::uint64_t crops(const QUuid& item) const { return crops_.value(item); }
    void cropped(const QUuid& item) { ++crops_[item]; }

    // --- The built-in remover's note (UI thread) ---

    // Whether the console has already said that the built-in remover stands in because no
    // network is configured: a user needs to read that once a run, not after every cut-out.
    bool builtInRemoverNoted = false;

private:
    explicit PictureJobs(AppModel& model);

    QHash<QString, std::uint64_t> previewAsks_; // of the cached previews
    std::uint64_t askCount_ = 0;
    std::uint64_t storeMark_ = 0; // askCount_ when the last preview was stored
    QHash<QUuid, std::shared_ptr<std::atomic<bool>>> latestRender_; // raised once superseded
    QHash<QUuid, std::uint64_t> crops_;
};

} // namespace kc
