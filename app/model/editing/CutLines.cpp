#include "app/model/editing/CutLines.h"

#include "app/model/core/AppModel.h"
#include "app/model/core/TasksAwait.h"
#include "app/model/editing/LayerChoice.h"
#include "app/model/editing/Selection.h"
#include "app/model/editing/ShapeJobs.h"

#include "LaserCore/document/Shapes.h"
#include "LaserCore/gcode/GCodeGenerator.h"
#include "LaserCore/imaging/Trace.h"
#include "LaserCore/vector/PathOps.h"

namespace kc {

namespace {

constexpr double outlineDetail = 0.5;

// The picture's subject on the bed as the item lies there; nothing when it cannot be traced.
std::optional<std::vector<Polyline>> subjectOnBed(const JobItem& item, const ImageContent& picture, bool holes)
{
    std::vector<Polyline> silhouette;
    try {
        silhouette = Trace::silhouette(picture.data, holes, /*whiteIsBackground*/ false);
    } catch (const Trace::Failure&) {
        return std::nullopt;
    }
    const std::optional<double> aspect = Trace::aspect(picture.data);
    if (!aspect)
        return std::nullopt;
    return Trace::onBed(silhouette, *aspect, item);
}

} // namespace

CutLines::CutLines(AppModel& model)
    : model_(model)
{
}

void CutLines::addCutLineAround(bool holes, double distance)
{
    const std::optional<JobItem> selected = Selection::selectedItem(model_);
    if (!selected)
        return;
    ShapeJobs::of(model_).start(
        {QStringLiteral("Making the cut line"),
         QStringLiteral("That design is too complex for a cut line. Simplify it first."),
         {*selected},
         [selected = *selected, holes, distance](ClipperAdapter::SweepBudget& budget) -> ShapeJobs::Apply {
             std::vector<Polyline> outlines = GCodeGenerator::paths(selected, budget.stopToken());
             if (const auto* picture = std::get_if<ImageContent>(&selected.content)) {
                 if (std::optional<std::vector<Polyline>> subject = subjectOnBed(selected, *picture, holes))
                     outlines = std::move(*subject);
             }
             budget.throwIfStopped();
             std::vector<Polyline> cut = PathOps::outline(outlines, distance, holes, budget);
             return [name = selected.name, cut = std::move(cut)](AppModel& model) mutable {
                 CutLines(model).place(name, std::move(cut));
             };
         }});
}

void CutLines::place(const QString& name, std::vector<Polyline> cut)
{
    if (cut.empty()) {
        model_.setLastError(QStringLiteral("Couldn't make an outline for that."));
        return;
    }
    const Rect bounds = Shapes::bounds(cut);

    Document design = model_.documentToEdit();
    JobItem item; // upright, unflipped, no group, shown, default text style, no optional parts
    item.id = QUuid::createUuid();
    item.name = name + QStringLiteral(" outline");
    item.layerID = LayerChoice::layerID(model_, design, LayerMode::line);
    item.content = ShapeContent{std::move(cut)};
    item.x = bounds.minX();
    item.y = bounds.minY();
    item.width = bounds.width;
    item.height = bounds.height;
    const QUuid id = item.id;
    design.items.push_back(std::move(item));

    const AppModel::Batch batch(model_);
    model_.setDocument(std::move(design));
    model_.setSelection(id);
    const MachineProfile& profile = model_.profile();
    if (!Rect(0, 0, profile.workWidth, profile.workHeight).contains(bounds))
        model_.setLastError(
            QStringLiteral("The outline goes past the edge of the work area — move or shrink the design."));
}

QCoro::Task<std::vector<Polyline>> tracePicture(QByteArray data, bool silhouette)
{
    auto work = [data = std::move(data), silhouette] {
        if (silhouette)
            return Trace::silhouette(data, /*holes*/ false, /*whiteIsBackground*/ false);
        return Trace::outlines(data, outlineDetail);
    };
    // Named, never built inside the awaited expression: for a lambda (or any aggregate) made there
    // and handed to a coroutine, this compiler moves from the wrong address, so the picture's
    // bytes would gain a second owner that frees them while the design still holds them.
    QCoro::Task<std::vector<Polyline>> tracing = runWorker(std::move(work));
    co_return co_await std::move(tracing);
}

} // namespace kc
