#pragma once

#include "LaserCore/geometry/Polyline.h"

#include <vector>

namespace kc::Shapes {

// Each polyline without the points that lie within `tolerance` mm of the line through the points
// kept around them (Ramer–Douglas–Peucker); a point exactly at the tolerance goes. One result per
// input, in order, each with its closed flag. Polylines of fewer than four points come back as
// they are. A closed polyline is split at its point farthest from its first point, which it always
// keeps; one that would fall below three points comes back unchanged.
std::vector<Polyline> simplify(const std::vector<Polyline>& polylines, double tolerance);

} // namespace kc::Shapes
