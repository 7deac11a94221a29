#pragma once

#include "LaserCore/document/Document.h"

#include <optional>

namespace kc {

// Text laid along a shape stays on that shape: after every change of the design, each text
// item whose path names a shape item is laid out again along the longest outline of that
// shape as it is now.
namespace ShapeFollowing {

// The design with those texts laid out again; nothing when no item changed. Geometry is done
// only for text items that follow a shape, so a design without any costs one look at each
// item's style. A text whose shape is gone, or has no outline, keeps its layout.
std::optional<Document> followShapes(const Document& design);

} // namespace ShapeFollowing

} // namespace kc
