#include "LaserCore/document/VectorPath.h"

#include <algorithm>
#include <cmath>

namespace kc {

int VectorPath::segmentCount() const
{
    const int count = nodeCount();
    if (count < 2)
        return 0;
    return closed ? count : count - 1;
}

int VectorPath::next(int index) const
{
    const int count = nodeCount();
    if (count == 0)
        return 0;
    const int wrapped = (index + 1) % count;
    return wrapped < 0 ? wrapped + count : wrapped;
}

VectorPath::Segment VectorPath::segment(int index) const
{
    const int count = nodeCount();
    if (index < 0 || index >= count)
        return {};
    const VectorNode& start = nodes[static_cast<std::size_t>(index)];
    const VectorNode& end = nodes[static_cast<std::size_t>(next(index))];
    Segment segment;
    segment.a = start.p;
    segment.d = end.p;
    segment.b = start.hOut.value_or(segment.a);
    segment.c = end.hIn.value_or(segment.d);
    segment.isLine = !start.hOut && !end.hIn;
    return segment;
}

Point2 VectorPath::point(int segmentIndex, double t) const
{
    const Segment s = segment(segmentIndex);
    if (s.isLine)
        return VectorMath::lerp(s.a, s.d, t);
    return VectorMath::bezier(s.a, s.b, s.c, s.d, t);
}

namespace {

// Pieces for one curved segment. A chord over 1/n of a cubic stays within 6M ÷ (8n²) of it, M
// being the larger second difference of the control points; asking for 0.01 mm ÷ scale gives
// n = √(6 M scale ÷ 0.08). At least 8 keeps small curves round, at most 96 keeps outlines small.
int curvePieces(const VectorPath::Segment& s, double scale)
{
    const Point2 first = s.a - s.b * 2 + s.c;
    const Point2 second = s.b - s.c * 2 + s.d;
    const double m = std::max(std::hypot(first.x, first.y), std::hypot(second.x, second.y));
    const double pieces = std::ceil(std::sqrt(6 * m * scale / 0.08));
    if (!(pieces > 8)) // also a NaN from a bad scale or coordinate
        return 8;
    if (pieces > 96)
        return 96;
    return static_cast<int>(pieces);
}

} // namespace

Polyline VectorPath::flattened(double scale) const
{
    Polyline result;
    result.closed = closed;
    if (nodes.empty())
        return result;
    result.points.push_back(nodes.front().p);
    const int segments = segmentCount();
    for (int index = 0; index < segments; ++index) {
        const Segment s = segment(index);
        if (!s.isLine) {
            const int pieces = curvePieces(s, scale);
            for (int k = 1; k < pieces; ++k)
                result.points.push_back(VectorMath::bezier(s.a, s.b, s.c, s.d, static_cast<double>(k) / pieces));
        }
        // The closing segment of a closed path ends on the first point, which is never repeated.
        const bool closingSegment = closed && index == nodeCount() - 1;
        if (!closingSegment)
            result.points.push_back(s.d);
    }
    return result;
}

namespace VectorMath {

Point2 lerp(Point2 a, Point2 b, double t)
{
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}

Point2 bezier(Point2 p0, Point2 p1, Point2 p2, Point2 p3, double t)
{
    const double u = 1 - t;
    const double w0 = u * u * u;
    const double w1 = 3 * u * u * t;
    const double w2 = 3 * u * t * t;
    const double w3 = t * t * t;
    return {w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x, w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y};
}

} // namespace VectorMath

} // namespace kc
