#include "LaserCore/document/Point2.h"

#include <cmath>

namespace kc {

double distance(Point2 a, Point2 b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

} // namespace kc
