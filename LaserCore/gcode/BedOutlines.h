#pragma once

#include "LaserCore/document/JobItem.h"
#include "LaserCore/document/Shapes.h"
#include "LaserCore/geometry/Polyline.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace kc {

// Outlines as the vector passes read them: each point of a list of outlines passed through a
// mapping to the bed as it is read. An item's own shape paths are read this way, placed in its
// frame and turned point by point, so that a drawing of a hundred thousand outlines is not held
// a second time on the bed while its job is written.
template <typename ToBed>
class BedOutlines {
public:
    BedOutlines(const std::vector<Polyline>& outlines, ToBed toBed) : outlines_(&outlines), toBed_(toBed) {}

    std::size_t size() const { return outlines_->size(); }
    std::size_t pointCount(std::size_t outline) const { return (*outlines_)[outline].points.size(); }
    bool closed(std::size_t outline) const { return (*outlines_)[outline].closed; }
    // Point `k` of outline `outline` on the bed.
    Point2 point(std::size_t outline, std::size_t k) const { return toBed_((*outlines_)[outline].points[k]); }

private:
    const std::vector<Polyline>* outlines_;
    ToBed toBed_;
};

// Outlines already on the bed.
struct AsGiven {
    Point2 operator()(Point2 p) const { return p; }
};

// What GCodeGenerator::paths() does to each point of an item's shape paths: placed in the frame,
// then flipped and rotated when the item is.
class ItemToBed {
public:
    ItemToBed(const JobItem& item, const Shapes::Placement& placement)
        : placement_(placement), turn_(item.isTransformed() ? std::optional(JobItem::Transform(item)) : std::nullopt)
    {
    }

    Point2 operator()(Point2 local) const
    {
        const Point2 placed = placement_(local);
        return turn_ ? (*turn_)(placed) : placed;
    }

private:
    Shapes::Placement placement_;
    std::optional<JobItem::Transform> turn_;
};

// The item's outlines on the bed, point for point those of GCodeGenerator::paths(), read from
// its own shape paths; absent for other content (text, a rounded rectangle, a picture), whose
// outlines are made anew when asked for.
std::optional<BedOutlines<ItemToBed>> shapeOnBed(const JobItem& item);

} // namespace kc
