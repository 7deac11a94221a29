#pragma once

#include "LaserCore/document/BoxHandle.h"
#include "LaserCore/geometry/Rect.h"
#include "app/model/canvas/BedMapping.h"

#include <QPointF>
#include <QPolygonF>

#include <optional>
#include <vector>

namespace kc {

class AppModel;

// The frame the canvas draws around the selection, with its handles and rotate knobs: the one
// selected item's own box turned by its rotation, or, with two or more items selected, the upright
// union of their bounds. Geometry in canvas points comes through the mapping.
struct SelectionFrame {
    static constexpr double handleSize = 9;    // points, the white square
    static constexpr double handleReach = 4;   // points of slack around the square
    static constexpr double knobSize = 18;     // points, the knob's circle
    static constexpr double knobDistance = 17; // points beyond the handle, away from the centre
    static constexpr double shortestSide = 30; // points a side needs for its middle handle

    // One handle as the canvas shows it.
    struct Handle {
        BoxHandle handle;
        QPointF at;                 // its centre in the view
        std::optional<QPointF> knob; // the rotate knob's centre (corners only)
    };

    Rect frame;          // mm, as if upright
    double rotation = 0; // degrees, anticlockwise on the bed
    bool multiple = false;

    // The frame of the current selection; nothing when nothing selected names an item.
    static std::optional<SelectionFrame> of(const AppModel& model);

    // The frame's corners in the view.
    QPolygonF viewPolygon(const BedMapping& map) const;
    bool contains(const BedMapping& map, QPointF point) const;

    // The handles shown, in BoxHandles::allCases order: corners always, the middle of a side only
    // when that side is long enough.
    std::vector<Handle> handles(const BedMapping& map) const;

    // The handle's square grown by its slack, turned with the frame, holds the point.
    bool handleHit(const Handle& handle, QPointF point) const;
    static bool knobHit(const Handle& handle, QPointF point);
};

} // namespace kc
