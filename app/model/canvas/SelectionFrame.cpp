#include "app/model/canvas/SelectionFrame.h"

#include "LaserCore/document/SelectionBox.h"
#include "app/model/core/AppModel.h"
#include "app/model/editing/Selection.h"

#include <QLineF>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace kc {

std::optional<SelectionFrame> SelectionFrame::of(const AppModel& model)
{
    if (Selection::selectedCount(model) >= 2) {
        const std::optional<Rect> bounds = Selection::selectionBounds(model);
        if (!bounds)
            return std::nullopt;
        return SelectionFrame{*bounds, 0, true};
    }
    const std::optional<JobItem> item = Selection::selectedItem(model);
    if (!item)
        return std::nullopt;
    return SelectionFrame{item->frame(), item->rotation, false};
}

QPolygonF SelectionFrame::viewPolygon(const BedMapping& map) const
{
    QPolygonF corners;
    for (const BoxHandle corner : {BoxHandle::bottomLeft, BoxHandle::bottomRight, BoxHandle::topRight, BoxHandle::topLeft})
        corners << map.viewPoint(SelectionBox::position(corner, frame, rotation));
    return corners;
}

bool SelectionFrame::contains(const BedMapping& map, QPointF point) const
{
    return viewPolygon(map).containsPoint(point, Qt::OddEvenFill);
}

std::vector<SelectionFrame::Handle> SelectionFrame::handles(const BedMapping& map) const
{
    const double widthPoints = map.points(frame.width);
    const double heightPoints = map.points(frame.height);
    const QPointF centre = map.viewPoint(frame.center());
    std::vector<Handle> shown;
    for (const BoxHandle handle : BoxHandles::allCases) {
        if ((handle == BoxHandle::bottom || handle == BoxHandle::top) && widthPoints < shortestSide)
            continue;
        if ((handle == BoxHandle::left || handle == BoxHandle::right) && heightPoints < shortestSide)
            continue;
        Handle made{handle, map.viewPoint(SelectionBox::position(handle, frame, rotation)), std::nullopt};
        if (BoxHandles::isCorner(handle)) {
            const QPointF outward = made.at - centre;
            const double length = std::max(1.0, std::hypot(outward.x(), outward.y()));
            made.knob = made.at + outward * (knobDistance / length);
        }
        shown.push_back(made);
    }
    return shown;
}

bool SelectionFrame::handleHit(const Handle& handle, QPointF point) const
{
    // Into the square's own axes: the square turns with the frame (by minus the rotation on the
    // downward-pointing screen), so the point turns back the other way.
    const QPointF local = QTransform().rotate(rotation).map(point - handle.at);
    const double half = handleSize / 2 + handleReach;
    return std::abs(local.x()) <= half && std::abs(local.y()) <= half;
}

bool SelectionFrame::knobHit(const Handle& handle, QPointF point)
{
    return handle.knob && QLineF(*handle.knob, point).length() <= knobSize / 2;
}

} // namespace kc
