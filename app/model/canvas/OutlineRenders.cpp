#include "app/model/canvas/OutlineRenders.h"

#include "LaserCore/base/WorkerThreads.h"

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QWaitCondition>

#include <algorithm>
#include <cmath>
#include <limits>
#include <deque>
#include <stop_token>
#include <utility>
#include <vector>

namespace kc {

double OutlineRenders::estimatedWork(const OutlineCache::Measure& measure, double pixelsPerMm, double seenShare,
                                     double seenRows, bool filled)
{
    if (measure.deferred)
        return std::numeric_limits<double>::infinity();
    // Fitted to what Qt's raster engine was measured to spend on one core. A stroke costs by its
    // segments and its pixels of line. A fill costs by the crossings of its edges with rows of
    // pixels, each dearer the more edges its row meets: a row crossed by thousands of edges, as
    // in a lattice of bars, makes a fill of a few thousand points cost seconds. Only the part in
    // view is drawn.
    const double share = std::clamp(seenShare, 0.0, 1.0);
    const double segments = double(measure.segments);
    double work = (segments + measure.length * pixelsPerMm * share) / 3;
    if (filled) {
        const double crossings = measure.rise * pixelsPerMm * share;
        work += segments + crossings * std::sqrt(std::max(1.0, crossings / std::max(1.0, seenRows)));
    }
    return work;
}

struct OutlineRenders::Work {
    Key key;
    Request request;
};

struct OutlineRenders::Shared {
    QMutex lock;
    QWaitCondition idle;
    OutlineRenders* owner = nullptr; // null once the cache is gone
    std::deque<Work> waiting;
    std::optional<std::pair<Key, QRect>> running;
    std::stop_source runningStop; // asked once the running drawing's picture is no longer wanted
    std::vector<std::pair<Key, Picture>> done;
    bool chain = false;
    std::stop_source stop;

    // The path of the latest drawing, kept for the next drawing of the same shape (a pan): only
    // the chain, one drawing at a time, touches it.
    quint64 pathSerial = 0;
    double pathTolerance = -1;
    QPainterPath path;
};

namespace {

// Device rows drawn between two looks at the stop, and the most segments the bands of one
// drawing may walk together: each band walks every segment of the path again, so a long path is
// drawn in fewer bands.
constexpr int rowsPerBand = 32;
constexpr qsizetype segmentsWalked = 4'000'000;

// The part of the outline in `around`, drawn as the pass would draw it there: band of rows by
// band of rows, each clipped to its rows (whole device pixels, so every pixel is drawn once and
// as the whole would draw it), looking at `stop` before each. Nothing once it was stopped.
std::optional<QImage> drawnUnlessStopped(const OutlineRenders::Request& request, const QPainterPath& path,
                                         const std::stop_token& cacheGone, const std::stop_token& unwanted)
{
    const QRect& around = request.around;
    QImage image(around.size(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(request.ratio);
    image.fill(Qt::transparent);
    const qsizetype segments = std::max<qsizetype>(path.elementCount(), 1);
    const int bandsByRows = std::max(1, (around.height() + rowsPerBand - 1) / rowsPerBand);
    const int bands = int(std::clamp<qsizetype>(segmentsWalked / segments, 1, bandsByRows));
    const int rows = (around.height() + bands - 1) / bands;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QTransform toDevice(request.scale, 0, 0, -request.scale, -around.left() / request.ratio,
                              -around.top() / request.ratio);
    for (int top = 0; top < around.height(); top += rows) {
        if (cacheGone.stop_requested() || unwanted.stop_requested())
            return std::nullopt;
        painter.save();
        // The clip in device pixels, whatever the ratio.
        painter.setTransform(QTransform::fromScale(1 / request.ratio, 1 / request.ratio));
        painter.setClipRect(QRect(0, top, around.width(), std::min(rows, around.height() - top)));
        painter.setTransform(toDevice);
        request.draw(painter, path);
        painter.restore();
    }
    painter.end();
    if (cacheGone.stop_requested() || unwanted.stop_requested())
        return std::nullopt;
    return image;
}

} // namespace

OutlineRenders::OutlineRenders()
    : pictures_(budget)
    , shared_(std::make_shared<Shared>())
{
    shared_->owner = this;
}

OutlineRenders::~OutlineRenders()
{
    // The drawing under way stops at its next step and is dropped; nothing waits for it.
    const QMutexLocker locker(&shared_->lock);
    shared_->owner = nullptr;
    shared_->waiting.clear();
    shared_->stop.request_stop();
}

std::optional<OutlineRenders::Shown> OutlineRenders::shown(const Request& request)
{
    const Key key{request.serial, request.style, request.scale, request.ratio};
    asked_.insert(key);
    takeRendered();
    const Picture* exact = pictures_.object(key);
    if (exact && exact->region.contains(request.seen))
        return Shown{exact->image, QRectF(exact->region), true};

    if (!request.around.isEmpty()) {
        const QMutexLocker locker(&shared_->lock);
        const auto covers = [&](const Key& other, const QRect& region) {
            return other == key && region.contains(request.seen);
        };
        bool covered = shared_->running && covers(shared_->running->first, shared_->running->second);
        for (const Work& work : shared_->waiting)
            covered = covered || covers(work.key, work.request.around);
        if (!covered) {
            // A newer drawing of the same shape and style replaces one that has not started.
            std::erase_if(shared_->waiting, [&](const Work& work) {
                return work.key.serial == key.serial && work.key.style == key.style;
            });
            shared_->waiting.push_back(Work{key, request});
            ++started_;
            startChain();
        }
    }

    if (exact)
        return Shown{exact->image, QRectF(exact->region), true};
    // The newest picture of the same shape and style, stretched to the scale asked for.
    const auto latest = latest_.constFind(Look{key.serial, key.style});
    if (latest == latest_.cend())
        return std::nullopt;
    const Picture* other = pictures_.object(*latest);
    if (!other)
        return std::nullopt;
    const double stretch = (key.scale * key.ratio) / (latest->scale * latest->ratio);
    const QRectF region(other->region);
    return Shown{other->image, QRectF(region.topLeft() * stretch, region.size() * stretch), false};
}

void OutlineRenders::startChain()
{
    // Called with the lock held.
    if (shared_->chain)
        return;
    shared_->chain = true;
    WorkerThreads::run(shared_->stop.get_token(), [shared = shared_] { runChain(shared); });
}

void OutlineRenders::runChain(const std::shared_ptr<Shared>& shared)
{
    const std::stop_token stop = shared->stop.get_token();
    for (;;) {
        Work work;
        std::stop_token unwanted;
        {
            const QMutexLocker locker(&shared->lock);
            if (shared->waiting.empty() || stop.stop_requested()) {
                shared->chain = false;
                shared->idle.wakeAll();
                return;
            }
            work = std::move(shared->waiting.front());
            shared->waiting.pop_front();
            shared->running = std::pair(work.key, work.request.around);
            shared->runningStop = std::stop_source();
            unwanted = shared->runningStop.get_token();
        }
        const Request& request = work.request;
        if (shared->pathSerial != request.serial || shared->pathTolerance != request.tolerance) {
            shared->path = QPainterPath();
            shared->path = OutlineCache::pathOf(*request.shape, request.tolerance);
            shared->pathSerial = request.serial;
            shared->pathTolerance = request.tolerance;
        }
        std::optional<QImage> image;
        if (!stop.stop_requested() && !unwanted.stop_requested())
            image = drawnUnlessStopped(request, shared->path, stop, unwanted);
        work.request.shape.reset(); // the shape's copy goes here, not on the window's thread

        const QMutexLocker locker(&shared->lock);
        shared->running.reset();
        // A drawing stopped half way leaves nothing behind: the pass draws what it still wants.
        if (!image || stop.stop_requested() || unwanted.stop_requested())
            continue;
        shared->done.emplace_back(work.key, Picture{std::move(*image), request.around});
        // The owner cannot go while the lock is held; a queued call to an object that is gone by
        // the time it would run is dropped.
        if (OutlineRenders* owner = shared->owner) {
            QMetaObject::invokeMethod(
                owner,
                [owner] {
                    owner->takeRendered();
                    emit owner->renderReady();
                },
                Qt::QueuedConnection);
        }
    }
}

void OutlineRenders::takeRendered()
{
    std::vector<std::pair<Key, Picture>> arrived;
    {
        const QMutexLocker locker(&shared_->lock);
        arrived.swap(shared_->done);
    }
    for (auto& [key, picture] : arrived) {
        const qsizetype cost = std::max<qsizetype>(picture.image.sizeInBytes(), 1);
        latest_.insert(Look{key.serial, key.style}, key);
        pictures_.insert(key, new Picture(std::move(picture)), cost);
    }
}

void OutlineRenders::endPass()
{
    {
        const QMutexLocker locker(&shared_->lock);
        std::erase_if(shared_->waiting, [this](const Work& work) { return !asked_.contains(work.key); });
        // The drawing under way stops at its next band when the pass no longer shows its picture:
        // its item gone or changed, the view at another scale, or the item out of view.
        if (shared_->running && !asked_.contains(shared_->running->first))
            shared_->runningStop.request_stop();
    }
    asked_.clear();
    // Shapes gone from the design leave their newest keys behind; the pictures themselves go
    // with the budget.
    for (auto look = latest_.begin(); look != latest_.end();) {
        if (!pictures_.contains(*look))
            look = latest_.erase(look);
        else
            ++look;
    }
}

void OutlineRenders::waitForRendering()
{
    {
        QMutexLocker locker(&shared_->lock);
        while (shared_->chain)
            shared_->idle.wait(&shared_->lock);
    }
    takeRendered();
}

} // namespace kc
