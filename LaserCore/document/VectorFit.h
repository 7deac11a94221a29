#pragma once

#include "LaserCore/geometry/Point2.h"
#include "LaserCore/geometry/Polyline.h"
#include "LaserCore/document/VectorPath.h"

#include <vector>

// Editable Bézier paths made from the point lists the rest of the design keeps: outlines fitted
// within a tolerance (corners kept sharp, long straight runs kept straight), and pen strokes
// written as the Bézier form of the curve the pen draws.
namespace kc::VectorFit {

// One path per polyline, in the same order.
std::vector<VectorPath> paths(const std::vector<Polyline>& polylines, double tolerance);

// Cubic segments within `tolerance` mm of the polyline's points.
VectorPath path(const Polyline& polyline, double tolerance);

// The nodes of a freehand stroke: straight corners, or, when smoothed, the centripetal
// Catmull–Rom curve that Shapes::penLine samples, written as cubic segments.
VectorPath nodesFromPen(const std::vector<Point2>& points, bool closed, bool smooth);

} // namespace kc::VectorFit
