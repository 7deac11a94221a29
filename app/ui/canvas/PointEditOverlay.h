#pragma once

#include "LaserCore/document/JobItem.h"
#include "LaserCore/document/VectorPath.h"
#include "LaserCore/geometry/Point2.h"
#include "app/model/canvas/BedMapping.h"

#include <QPointF>
#include <Qt>
#include <QRectF>

#include <functional>
#include <optional>
#include <variant>

class QPainter;
class QPalette;

namespace kc {

class AppModel;

// One press, drag and release on the point-edit overlay. The canvas keeps one for as long as it
// lives, so it outlasts every rebuild of the overlay that the edits of a drag cause.
struct PointDrag {
    // A node: the lead is the node pressed, the points are in the item's own space at the press.
    struct Nodes {
        NodeRef lead;
        Point2 leadStart;
        Point2 pointerStart;
    };
    struct Handle {
        NodeRef node;
        bool out = false;
    };
    struct Segment {
        SegmentRef segment;
        double t = 0;
    };
    struct Box {};
    using Grab = std::variant<Nodes, Handle, Segment, Box>;

    std::optional<Grab> grab;   // nothing between drags
    bool didMove = false;       // the pointer went more than 2 points from the press
    bool doubleClick = false;   // the press was the second click of a double click
    std::optional<QRectF> box;  // the rubber band of this drag, in view points
};

// The nodes of the item under point editing, drawn over the bed with the handles of the picked
// nodes and segment, the picked segment and the rubber band; and the pointer on them, turned
// into picks and edits of the model. The canvas makes one for each paint and pointer event from
// the item as the design holds it then; it holds no design data of its own.
class PointEditOverlay {
public:
    static constexpr double hitRadius = 8;       // points
    static constexpr double moveThreshold = 2;   // points before a press becomes a drag

    // `drag` and `shownBox` (the rubber band on show) are the canvas's, kept between overlays.
    PointEditOverlay(AppModel& model, const JobItem& item, const BedMapping& map, std::function<double(double)> snap,
                     PointDrag& drag, std::optional<QRectF>& shownBox);

    // The half-size of a node's marker in points: smaller the more nodes share the item's area,
    // within 2 … 4.5.
    static double markerHalfSize(double width, double height, double scale, std::size_t nodeCount);

    Point2 itemPoint(QPointF view) const;
    QPointF viewPoint(Point2 itemPoint) const;
    // The hit radius in the item's millimetres.
    double radius() const;

    void paint(QPainter& painter, const QPalette& palette) const;

    // The pointer over the overlay (nothing: it left); only the model's unobserved hover changes.
    void hover(std::optional<QPointF> location);

    // Each change of a drag, the press itself first; `doubleClick` counts at the first change.
    void dragChanged(QPointF start, QPointF location, Qt::KeyboardModifiers modifiers, bool doubleClick);
    void finishDrag(QPointF end, bool shift);

private:
    PointDrag::Grab grabAt(Point2 point, bool extend);
    void dragNodes(const PointDrag::Nodes& grab, Point2 pointer, bool shift);
    void clickedEmptySpace(QPointF location);

    AppModel& model_;
    JobItem placement_; // the edited item's identity and frame, without its outlines
    BedMapping map_;
    std::function<double(double)> snap_;
    PointDrag& drag_;
    std::optional<QRectF>& shownBox_;
};

} // namespace kc
