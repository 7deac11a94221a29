#include "LaserCore/document/VectorPath.h"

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
