#pragma once

#include "LaserCore/geometry/Polyline.h"
#include "LaserCore/vector/ClipperAdapter.h"

#include <vector>

namespace kc::Shapes {

// Each polyline without the points that lie within `tolerance` mm of the line through the points
// kept around them (Ramer–Douglas–Peucker); a point exactly at the tolerance goes. One result per
// input, in order, each with its closed flag. Polylines of fewer than four points come back as
// they are. A closed polyline is split at its point farthest from its first point, which it always
// keeps; one that would fall below three points comes back unchanged.
std::vector<Polyline> simplify(const std::vector<Polyline>& polylines, double tolerance);

// The same within `budget`: the points looked at count against its work (a sixteenth of an edge
// visit each), and its stop is looked at while the runs are split. Throws
// ClipperAdapter::TooMuchWork past the budget and Cancelled once the stop is requested.
std::vector<Polyline> simplify(const std::vector<Polyline>& polylines, double tolerance,
                               ClipperAdapter::SweepBudget& budget);

} // namespace kc::Shapes
