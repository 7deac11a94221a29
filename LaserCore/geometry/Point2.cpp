#include "LaserCore/geometry/Point2.h"

#include <QHashFunctions>

#include <cmath>

namespace kc {

double distance(Point2 a, Point2 b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

std::size_t qHash(Point2 point, std::size_t seed) noexcept
{
    // Plus 0.0 turns −0 into 0, as == compares them equal.
    return qHashMulti(seed, point.x + 0.0, point.y + 0.0);
}

} // namespace kc
