/*
 * Runs picture traces as background tasks and puts their outlines into the design as new items. A
 * trace is listed in the model first, then awaited on copies of the picture and its data, so later
 * edits to the item do not affect it. When the worker ends, its job id decides: still listed, the
 * result is placed or the failure reported; no longer listed, both are dropped.
 */
#include "app/model/photo/PictureTracing.h"

#include "LaserCore/document/Shapes.h"
#include "LaserCore/imaging/Trace.h"
#include "app/model/core/AppModel.h"
#include "app/model/core/FormatDuration.h"
#include "app/model/core/Tasks.h"
#include "app/model/editing/LayerChoice.h"
#include "app/model/editing/Selection.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <variant>

namespace kc {

PictureTracing::PictureTracing(AppModel& model) : model_(model) {}

bool PictureTracing::isListed(const QUuid& id) const
{
    const TraceJobs& jobs = model_.traceJobs();
    return std::any_of(jobs.begin(), jobs.end(), [&](const TraceJob& job) { return job.id == id; });
}

void PictureTracing::traceSelectedPhoto(bool silhouette)
{
    const std::optional<JobItem> picture = Selection::selectedItem(model_);
    if (!picture)
        return;
    const auto* image = std::get_if<ImageContent>(&picture->content);
    if (!image)
        return;

    // The job must be on the list before the task starts, because `awaitTrace` ignores the outcome
    // of an id it cannot find there.
    const TraceJob job{QUuid::createUuid(), picture->name, model_.clock().now()};
    TraceJobs jobs = model_.traceJobs();
    jobs.push_back(job);
    model_.setTraceJobs(std::move(jobs));
    model_.tasks().startCommand(awaitTrace(QPointer<AppModel>(&model_), job, silhouette, image->data, *picture,
                                           PictureJobs::of(model_).workers.trace));
}

// Static, with everything passed by value: the `PictureTracing` that started the trace may be gone
// when the worker ends, so a new one is made from the model afterwards.
QCoro::Task<void> PictureTracing::awaitTrace(QPointer<AppModel> model, TraceJob job, bool silhouette,
                                             QByteArray data, JobItem picture,
                                             decltype(PictureWorkers::trace) worker)
{
    std::optional<std::vector<Polyline>> outlines;
    std::exception_ptr failure;
    try {
        // Inside the try so that a worker that throws when called is handled like one that fails
        // while awaited.
        auto running = worker(data, silhouette);
        outlines = co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    // The model may have been destroyed during the wait, so this comes before any use of it.
    if (!model)
        co_return;

    PictureTracing tracing(*model);
    const AppModel::Batch batch(*model);
    if (tracing.isListed(job.id)) {
        // Outlines without a usable box become a failure of their own kind, so the user gets a
        // report instead of silence.
        if (outlines && !tracing.placeTrace(*outlines, data, picture, silhouette))
            failure = std::make_exception_ptr(Trace::Failure(Trace::Failure::Kind::nothingFound));
        if (!failure) {
            const double elapsed = Clock::toSeconds(model->clock().now() - job.started);
            if (elapsed > quietTraceSeconds)
                model->log(QStringLiteral("Traced ") + picture.name + QStringLiteral(" in ") + formatDuration(elapsed) +
                           QStringLiteral("."));
        } else {
            model->report(failure);
        }
    }
    tracing.removeTraceJob(job.id);
}

bool PictureTracing::placeTrace(const std::vector<Polyline>& outlines, const QByteArray& data,
                                const JobItem& picture, bool silhouette)
{
    // Height over width: a picture item 200 wide and 100 high gives 0.5. The item's size is used
    // only when the data yields no aspect, and the 0.001 floor avoids dividing by a zero width.
    const double aspect = Trace::aspect(data).value_or(picture.height / std::max(0.001, picture.width));
    std::vector<Polyline> placed = Trace::onBed(outlines, aspect, picture);
    const Rect box = Shapes::bounds(placed);
    if (box.isNull())
        return false;

    Document design = model_.documentToEdit();
    // Starts as a copy so that the settings not overwritten below carry over from the picture.
    JobItem traced = picture;
    traced.id = QUuid::createUuid();
    traced.name = picture.name + (silhouette ? QStringLiteral(" cut line") : QStringLiteral(" traced"));
    traced.content = ShapeContent{std::move(placed)};
    // The placed points already lie on the picture's frame, so the item takes their bounding box.
    // Keeping the picture's rotation or flips would apply them a second time.
    traced.x = box.x;
    traced.y = box.y;
    traced.width = box.width;
    traced.height = box.height;
    traced.rotation = 0;
    traced.flipX = false;
    traced.flipY = false;
    traced.layerID = LayerChoice::layerID(model_, design, silhouette ? LayerMode::line : LayerMode::fill);
    traced.cornerRadius.reset();
    traced.clip.reset();
    // Kept aside because `traced` is moved into the design before the selection needs its id.
    const QUuid id = traced.id;
    design.items.push_back(std::move(traced));

    const AppModel::Batch batch(model_);
    model_.setDocument(std::move(design));
    model_.setSelection(id);
    return true;
}

void PictureTracing::cancelTrace(const QUuid& id)
{
    const TraceJobs& jobs = model_.traceJobs();
    const auto found = std::find_if(jobs.begin(), jobs.end(), [&](const TraceJob& job) { return job.id == id; });
    if (found == jobs.end())
        return;
    // Copied before the removal, which replaces the list that `found` points into.
    const QString name = found->name;
    const AppModel::Batch batch(model_);
    removeTraceJob(id);
    model_.log(QStringLiteral("Stopped tracing ") + name + QStringLiteral("."));
}

void PictureTracing::removeTraceJob(const QUuid& id)
{
    TraceJobs jobs = model_.traceJobs();
    jobs.erase(std::remove_if(jobs.begin(), jobs.end(), [&](const TraceJob& job) { return job.id == id; }), jobs.end());
    model_.setTraceJobs(std::move(jobs));
}

} // namespace kc
