#pragma once

#include "LaserCore/geometry/BoxTree.h"
#include "LaserCore/geometry/Polyline.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kc {

// An outline with its bounding box, for the first-point containment tests that compare every
// outline of a list with every other one: a point outside the box cannot be inside (its winding
// number is 0), so most pairs cost four comparisons instead of a walk round the outline.
// A long outline asked about more than once also sorts its edges into bands of height, so that
// a test looks only at the edges that reach the point's height: the same count of crossings.
// Refers to the polyline it was made from, which must outlive it; the bands are built by the
// tests themselves, so one BoxedOutline must not be tested from two threads at once.
class BoxedOutline {
public:
    explicit BoxedOutline(const Polyline& outline);

    const Polyline& outline() const { return *outline_; }
    // boxOf(outline()).
    BoxTree::Box box() const { return {minX_, minY_, maxX_, maxY_}; }

    // PathOps::windingNumber(point, outline()) != 0.
    bool contains(Point2 point) const { return mayWindAround(box(), point) && windsAround(point); }

    // The box an outline is tested by: around every point, or everything when a point is not
    // finite (edges through such a point break the closed walk that makes the box test exact).
    static BoxTree::Box boxOf(const Polyline& outline);

    // Whether the outline with this box can wind around the point at all: the winding test counts
    // an edge only when minY ≤ y < maxY, and the crossings of a closed walk left of its box cancel
    // out, as those right of it never count.
    static bool mayWindAround(const BoxTree::Box& box, Point2 point)
    {
        return point.x >= box.minX && point.x <= box.maxX && point.y >= box.minY && point.y < box.maxY;
    }

private:
    bool windsAround(Point2 point) const;
    std::size_t bandOf(double y) const;
    bool buildBands() const;

    const Polyline* outline_;
    double minX_;
    double minY_;
    double maxX_;
    double maxY_;
    enum class Bands { untested, testedOnce, built, refused };
    mutable Bands bands_ = Bands::untested;
    // Band b's edges are bandEdges_[bandStarts_[b] … bandStarts_[b + 1]); edge i runs from point i
    // to the next. Empty until built.
    mutable double bandHeight_ = 0;
    mutable std::vector<std::uint32_t> bandStarts_;
    mutable std::vector<std::uint32_t> bandEdges_;
};

// One BoxedOutline per polyline, in order.
std::vector<BoxedOutline> boxedOutlines(const std::vector<Polyline>& outlines);

} // namespace kc
