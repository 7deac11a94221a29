#pragma once

#include "LaserCore/geometry/Point2.h"

#include <vector>

namespace kc {

// A list of points; when closed, a segment joins the last point back to the first (the first
// point is never repeated at the end).
struct Polyline {
    std::vector<Point2> points;
    bool closed = false;

    bool operator==(const Polyline&) const = default;

    // Sum of the segment lengths, including the closing one when closed; 0 below two points.
    double length() const;

    // Half the shoelace sum taken cyclically: positive when the points run anticlockwise.
    double signedArea() const;

    // How often the outline (closing edge included) winds around `point`; non-zero means inside
    // under the non-zero rule.
    int windingNumber(Point2 point) const;

    // What the edge a → b adds to the winding number of `point`: +1 when it runs up past the
    // point's height with the point on its left, −1 down with the point on its right, else 0. A
    // point at the height of a lower end counts as reached, one at an upper end as not.
    static int crossing(Point2 a, Point2 b, Point2 point)
    {
        const bool aBelow = a.y <= point.y;
        if (aBelow == (b.y <= point.y))
            return 0;
        const double side = (b.x - a.x) * (point.y - a.y) - (point.x - a.x) * (b.y - a.y);
        if (aBelow)
            return side > 0 ? 1 : 0;
        return side < 0 ? -1 : 0;
    }
};

std::size_t qHash(const Polyline& polyline, std::size_t seed = 0) noexcept;

// Every point of the outlines passed through `mapping`, with each outline's closed flag and the
// order kept.
template <typename Mapping>
std::vector<Polyline> mapPoints(const std::vector<Polyline>& outlines, Mapping&& mapping)
{
    std::vector<Polyline> result;
    result.reserve(outlines.size());
    for (const Polyline& outline : outlines) {
        Polyline mapped;
        mapped.closed = outline.closed;
        mapped.points.reserve(outline.points.size());
        for (const Point2& point : outline.points)
            mapped.points.push_back(mapping(point));
        result.push_back(std::move(mapped));
    }
    return result;
}

} // namespace kc

template <>
struct std::hash<kc::Polyline> : kc::HashByQHash<kc::Polyline> {};
