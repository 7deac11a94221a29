#include "LaserCore/vector/BoxedOutline.h"

#include "LaserCore/vector/PathOps.h"

#include <cmath>
#include <limits>

namespace kc {

BoxedOutline::BoxedOutline(const Polyline& outline)
    : outline_(&outline),
      minX_(std::numeric_limits<double>::infinity()),
      minY_(std::numeric_limits<double>::infinity()),
      maxX_(-std::numeric_limits<double>::infinity()),
      maxY_(-std::numeric_limits<double>::infinity())
{
    for (const Point2& point : outline.points) {
        if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
            // Edges through such a point break the closed walk that makes the box test exact, so
            // this outline always takes the full test.
            minX_ = minY_ = -std::numeric_limits<double>::infinity();
            maxX_ = maxY_ = std::numeric_limits<double>::infinity();
            return;
        }
        minX_ = std::min(minX_, point.x);
        minY_ = std::min(minY_, point.y);
        maxX_ = std::max(maxX_, point.x);
        maxY_ = std::max(maxY_, point.y);
    }
}

bool BoxedOutline::windsAround(Point2 point) const
{
    return PathOps::windingNumber(point, *outline_) != 0;
}

std::vector<BoxedOutline> boxedOutlines(const std::vector<Polyline>& outlines)
{
    std::vector<BoxedOutline> boxed;
    boxed.reserve(outlines.size());
    for (const Polyline& outline : outlines)
        boxed.emplace_back(outline);
    return boxed;
}

} // namespace kc
