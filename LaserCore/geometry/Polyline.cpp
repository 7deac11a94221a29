#include "LaserCore/geometry/Polyline.h"

#include <QHashFunctions>

namespace kc {

double Polyline::length() const
{
    if (points.size() < 2)
        return 0;
    double total = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        total += distance(points[i - 1], points[i]);
    if (closed)
        total += distance(points.back(), points.front());
    return total;
}

double Polyline::signedArea() const
{
    double sum = 0;
    const std::size_t count = points.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Point2& a = points[i];
        const Point2& b = points[(i + 1) % count];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum / 2;
}

int Polyline::windingNumber(Point2 point) const
{
    int winding = 0;
    if (points.empty())
        return 0;
    Point2 a = points.back();
    for (const Point2& b : points) {
        winding += crossing(a, b, point);
        a = b;
    }
    return winding;
}

std::size_t qHash(const Polyline& polyline, std::size_t seed) noexcept
{
    seed = qHashMulti(seed, polyline.points.size());
    return qHashMulti(qHashRange(polyline.points.begin(), polyline.points.end(), seed), polyline.closed);
}

} // namespace kc
