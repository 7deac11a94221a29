#pragma once

#include "LaserCore/document/BoxHandle.h"
#include "LaserCore/document/JobItem.h"
#include "LaserCore/geometry/Point2.h"
#include "LaserCore/geometry/Rect.h"

#include <functional>
#include <optional>
#include <vector>

// The maths of the selection frame: a rectangle as if unrotated, turned by a rotation in degrees
// (anticlockwise, Y up) about its centre. Lengths are bed millimetres.
namespace kc::SelectionBox {

// The smallest width and height a resize produces (mm).
inline constexpr double minSide = 2.0;

// Where a handle stands on the bed.
Point2 position(BoxHandle handle, const Rect& frame, double rotation);

// The frame after dragging a handle to the pointer, to be used with the same rotation. The
// handle opposite the dragged one stays put. Snapping (a length in, a length out) and the limit
// apply only to an upright frame.
Rect resized(const Rect& frame, double rotation, BoxHandle handle, Point2 pointer, bool keepProportions,
             const std::optional<Rect>& limit, const std::function<double(double)>& snap);

// Direction from one point to another: atan2 in degrees, −180 … 180.
double angle(Point2 from, Point2 to);

// The turn of a drag around a centre, in degrees (−360 … 360, not normalised); rounded to whole
// steps when a step above 0 is given.
double turned(Point2 from, Point2 to, Point2 about, std::optional<double> step);

// The item turned about a centre point; its own rotation grows by the same angle.
JobItem rotated(JobItem item, double degrees, Point2 about);

// The angle in 0 (inclusive) … 360 (exclusive).
double normalised(double degrees);

// The items moved and sized from the old frame into the new one.
std::vector<JobItem> scaled(std::vector<JobItem> items, const Rect& from, const Rect& to);

} // namespace kc::SelectionBox
