#include "app/model/canvas/SelectionDrags.h"

#include "LaserCore/document/SelectionBox.h"
#include "app/model/core/AppModel.h"
#include "app/model/editing/Selection.h"

#include <algorithm>

namespace kc {

namespace {

// The shift along one axis that keeps [low, high] inside [0, extent]; a span longer than the
// extent keeps its low edge at 0.
double keptInside(double shift, double low, double high, double extent)
{
    const double lower = -low;
    const double upper = std::max(extent - high, lower);
    return std::clamp(shift, lower, upper);
}

} // namespace

SelectionDrags::SelectionDrags(AppModel& model)
    : model_(model)
{
}

void SelectionDrags::beginMove()
{
    const std::optional<Rect> bounds = Selection::selectionBounds(model_);
    if (!bounds) {
        moveStart_.reset();
        return;
    }
    MoveStart start;
    start.box = *bounds;
    for (const JobItem& item : Selection::selectedItems(model_))
        start.positions.insert(item.id, Point2(item.x, item.y));
    moveStart_ = std::move(start);
}

void SelectionDrags::dragSelection(QPointF translation, const BedMapping& map, const GridSnap& snap)
{
    if (!moveStart_)
        return;
    const Rect& box = moveStart_->box;
    const Point2 offset = map.bedOffset(translation);
    const double dx = keptInside(snap(box.minX() + offset.x) - box.minX(), box.minX(), box.maxX(),
                                 model_.profile().workWidth);
    const double dy = keptInside(snap(box.minY() + offset.y) - box.minY(), box.minY(), box.maxY(),
                                 model_.profile().workHeight);

    Document design = model_.documentToEdit();
    for (JobItem& item : design.items) {
        const auto start = moveStart_->positions.constFind(item.id);
        if (start == moveStart_->positions.cend())
            continue;
        item.x = start->x + dx;
        item.y = start->y + dy;
    }
    model_.setDocument(std::move(design));
}

void SelectionDrags::dragItem(const JobItem& item, QPointF translation, double scale, const GridSnap& snap)
{
    if (!dragStart_)
        dragStart_ = item.frame();
    const Rect bounds = item.bounds();
    const double offX = item.x - bounds.minX();
    const double offY = item.y - bounds.minY();
    const double workWidth = model_.profile().workWidth;
    const double workHeight = model_.profile().workHeight;

    JobItem moved = item;
    moved.x = std::clamp(snap(dragStart_->minX() + translation.x() / scale), offX,
                         std::max(offX, workWidth - bounds.width + offX));
    moved.y = std::clamp(snap(dragStart_->minY() - translation.y() / scale), offY,
                         std::max(offY, workHeight - bounds.height + offY));
    Selection(model_).setSelectedItem(moved);
}

void SelectionDrags::resizeSelection(BoxHandle handle, QPointF start, QPointF location, const Rect& frame,
                                     double rotation, const BedMapping& map, const GridSnap& snap,
                                     bool keepProportions)
{
    if (!resizing_)
        resizing_ = Resizing{Selection::selectedItems(model_), frame};
    const Rect& box = resizing_->box;
    const Point2 target = SelectionBox::position(handle, box, rotation) + map.bedOffset(location - start);
    const Rect limit(0, 0, model_.profile().workWidth, model_.profile().workHeight);
    const Rect resized =
        SelectionBox::resized(box, rotation, handle, target, keepProportions, limit, snap.function());

    if (resizing_->items.size() == 1) {
        const QUuid id = resizing_->items.front().id;
        const auto& items = model_.document().items;
        const auto current = std::find_if(items.begin(), items.end(), [&](const JobItem& item) { return item.id == id; });
        if (current == items.end())
            return;
        JobItem sized = *current;
        sized.x = resized.minX();
        sized.y = resized.minY();
        sized.width = resized.width;
        sized.height = resized.height;
        store({sized});
        return;
    }
    store(SelectionBox::scaled(resizing_->items, box, resized));
}

double SelectionDrags::turnSelection(QPointF start, QPointF location, const Rect& frame, const BedMapping& map,
                                     bool inSteps)
{
    constexpr double stepDegrees = 15;
    if (!turning_)
        turning_ = Turning{Selection::selectedItems(model_), frame.center()};
    const Point2 centre = turning_->centre;
    const double angle = SelectionBox::turned(map.bedPoint(start), map.bedPoint(location), centre,
                                              inSteps ? std::optional(stepDegrees) : std::nullopt);

    std::vector<JobItem> turned;
    turned.reserve(turning_->items.size());
    for (const JobItem& item : turning_->items)
        turned.push_back(SelectionBox::rotated(item, angle, centre));
    store(turned);

    if (turning_->items.size() == 1) {
        const QUuid id = turning_->items.front().id;
        for (const JobItem& item : model_.document().items) {
            if (item.id == id)
                return item.rotation;
        }
        return 0;
    }
    return SelectionBox::normalised(angle);
}

void SelectionDrags::end()
{
    moveStart_.reset();
    dragStart_.reset();
    resizing_.reset();
    turning_.reset();
}

void SelectionDrags::store(const std::vector<JobItem>& changed)
{
    if (changed.empty())
        return;
    QHash<QUuid, const JobItem*> byID;
    byID.reserve(qsizetype(changed.size()));
    for (const JobItem& item : changed)
        byID.insert(item.id, &item);
    Document design = model_.documentToEdit();
    bool any = false;
    for (JobItem& item : design.items) {
        if (const auto found = byID.constFind(item.id); found != byID.cend()) {
            item = *found.value();
            any = true;
        }
    }
    if (any)
        model_.setDocument(std::move(design));
}

} // namespace kc
