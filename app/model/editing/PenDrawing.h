#pragma once

#include "LaserCore/geometry/Point2.h"

namespace kc {

class AppModel;

// Freehand cut lines drawn by clicking points on the bed. The points collect in the model's
// `penPoints` (nothing when no drawing is under way); finishing turns them into one shape item
// on the first cut layer, smoothed when `penSmooth` is on, that keeps the clicked points.
class PenDrawing {
public:
    // Fewer clicked points than this make no closed shape, and fewer than openMinimum no line.
    static constexpr int closedMinimum = 3;
    static constexpr int openMinimum = 2;
    // A click this close to the last point (mm) adds nothing.
    static constexpr double repeatDistance = 0.2;
    static constexpr double minimumSize = 0.01; // mm, each side of the item

    // `model` must outlive this object.
    explicit PenDrawing(AppModel& model);

    // A click at `point`: closes the drawing when it has more than two points and the click
    // lands within `closingDistance` of the first; ignored within repeatDistance of the last
    // point; otherwise appended. Nothing without a drawing under way.
    void addPenPoint(Point2 point, double closingDistance);

    // Ends the drawing and, with enough points, adds "Drawn shape" (closed) or "Drawn line".
    void finishPen(bool closed);

    // Ends the drawing without an item.
    void endPenDrawing();

private:
    AppModel& model_;
};

} // namespace kc
