#pragma once

#include "LaserCore/geometry/Polyline.h"

#include <vector>

namespace kc::Shapes {

// The separate pieces of one item's outlines. A closed piece is an outer closed outline followed
// by the holes directly inside it, in input order; an island inside a hole is a piece of its own,
// and so is every open polyline of two points or more (after the closed pieces). Closed
// polylines of fewer than three points and open ones of fewer than two are dropped.
//
// Pieces come in rows from the top of the bed down, each row left to right: pieces whose tops
// lie within 0.5 mm of each other share a row. The order is the same on every run.
std::vector<std::vector<Polyline>> breakApart(const std::vector<Polyline>& polylines);

} // namespace kc::Shapes
