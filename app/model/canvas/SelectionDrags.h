#pragma once

#include "LaserCore/document/BoxHandle.h"
#include "LaserCore/document/JobItem.h"
#include "LaserCore/geometry/Point2.h"
#include "LaserCore/geometry/Rect.h"
#include "app/model/canvas/BedMapping.h"
#include "app/model/canvas/GridSnap.h"

#include <QHash>
#include <QPointF>
#include <QUuid>

#include <optional>
#include <vector>

namespace kc {

class AppModel;

// Direct manipulation of the selection on the canvas: moving it, dragging the one selected item
// by its frame, resizing it by a handle and turning it by a knob. Each drag records the items as
// they were at its first change; every later change computes them afresh from that record and
// stores the whole design at once, so moving back to the start restores them exactly and a
// continuous drag is one undo step (the model joins changes less than 0.6 s apart).
//
// Points are canvas points; `start` and `location` are where the drag began and where the
// pointer is now, `translation` the difference.
class SelectionDrags {
public:
    // `model` must outlive this object.
    explicit SelectionDrags(AppModel& model);

    // Records the selected items' places and their bounds; with nothing selected nothing is
    // recorded and moves do nothing.
    void beginMove();
    bool isMoving() const { return moveStart_.has_value(); }
    // Moves the selection so that its left and front edges land on the grid, kept inside the
    // work area; a selection wider (deeper) than the work area stays with that edge at 0.
    void dragSelection(QPointF translation, const BedMapping& map, const GridSnap& snap);

    // Moves the one selected item by its own corner on the grid, keeping its turned bounds
    // inside the work area.
    void dragItem(const JobItem& item, QPointF translation, double scale, const GridSnap& snap);

    // Resizes the selection by `handle` of `frame` (turned by `rotation`): one item takes the
    // new frame, several are scaled into it.
    void resizeSelection(BoxHandle handle, QPointF start, QPointF location, const Rect& frame, double rotation,
                         const BedMapping& map, const GridSnap& snap, bool keepProportions);

    // Turns the selection about the centre of `frame`, in 15° steps with `inSteps`. Gives the
    // angle to show: one item's resulting rotation, or the turn of several in 0 … 360.
    double turnSelection(QPointF start, QPointF location, const Rect& frame, const BedMapping& map, bool inSteps);

    // The drag ended, however it ended.
    void end();

private:
    struct MoveStart {
        QHash<QUuid, Point2> positions;
        Rect box;
    };
    struct Resizing {
        std::vector<JobItem> items;
        Rect box;
    };
    struct Turning {
        std::vector<JobItem> items;
        Point2 centre;
    };

    // Puts each of `changed` in place of the design item with its identifier; identifiers no
    // longer in the design are passed over. One assignment.
    void store(const std::vector<JobItem>& changed);

    AppModel& model_;
    std::optional<MoveStart> moveStart_;
    std::optional<Rect> dragStart_;
    std::optional<Resizing> resizing_;
    std::optional<Turning> turning_;
};

} // namespace kc
