#pragma once

#include "LaserCore/document/JobItem.h"
#include "LaserCore/geometry/Polyline.h"

#include <vector>

namespace kc::ItemOutline {

// The outline of a shape item in box coordinates (its frame as if neither rotated nor flipped):
// with a corner radius the rounded rectangle of the frame, otherwise the content's paths
// stretched into the frame. Empty for items that hold no shape.
std::vector<Polyline> shapeInBox(const JobItem& item);

} // namespace kc::ItemOutline
