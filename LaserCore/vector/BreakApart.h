#pragma once

#include "LaserCore/geometry/Polyline.h"

#include <cstdint>
#include <vector>

namespace kc::Shapes {

// The separate pieces of one item's outlines. A closed piece is an outer closed outline followed
// by the holes directly inside it, in input order; an island inside a hole is a piece of its own,
// and so is every open polyline of two points or more (after the closed pieces). Closed
// polylines of fewer than three points and open ones of fewer than two are dropped.
//
// Which outlines lie inside which is found through a tree of their boxes, so the work grows as
// n log n plus the pairs of outlines whose boxes hold each other's first points.
//
// Pieces come in rows from the top of the bed down, each row left to right: pieces whose tops
// lie within 0.5 mm of each other share a row. The order is the same on every run.
std::vector<std::vector<Polyline>> breakApart(const std::vector<Polyline>& polylines);

// breakApart(polylines).size() > 1, asking only what that needs: two open polylines answer at
// once, and the first outlines are looked at before any tree is built, so a drawing of many
// separate shapes answers after a few passes over the outlines' boxes.
bool fallsApart(const std::vector<Polyline>& polylines);

// How many times, in this process, breakApart and fallsApart have compared an outline's box with
// another outline's first point: the work they did, for tests that bound it.
std::uint64_t boxesCompared();

} // namespace kc::Shapes
