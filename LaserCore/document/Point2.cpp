#include "LaserCore/document/Point2.h"

#include <cmath>

namespace kc {

double distance(Point2 a, Point2 b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

std::size_t Point2Hash::operator()(const Point2& point) const noexcept
{
    // Adding 0.0 turns −0 into +0, so values that compare equal hash equally.
    const std::size_t hx = std::hash<double>{}(point.x + 0.0);
    const std::size_t hy = std::hash<double>{}(point.y + 0.0);
    return hx ^ (hy + 0x9e3779b97f4a7c15ULL + (hx << 6) + (hx >> 2));
}

} // namespace kc
