#pragma once

#include "LaserCore/document/JobItem.h"
#include "LaserCore/geometry/Point2.h"

#include <QUuid>

#include <optional>
#include <vector>

// What a pointer on the canvas hits. Items are hit by their bounding rectangles (rotation and
// flips applied), never by their outlines, and the topmost item (last in design order) first;
// hidden items are passed over.
namespace kc::CanvasHits {

// Points of slack around an item for clicks and the starts of drags.
inline constexpr double clickTolerance = 4;

// The topmost visible item whose bounds, grown by `tolerance` mm on every side, hold `point`.
std::optional<QUuid> itemAt(const std::vector<JobItem>& items, Point2 point, double tolerance);

} // namespace kc::CanvasHits
