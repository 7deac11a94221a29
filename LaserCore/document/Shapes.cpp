#include "LaserCore/document/Shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kc::Shapes {

namespace {

constexpr double degrees = std::numbers::pi / 180.0;


// Pieces for one curve: the control polygon's length over the step, kept within 2 … 64.
int curvePieces(double controlPolygonLength, double step)
{
    const double pieces = controlPolygonLength / step;
    if (!(pieces >= 3)) // also catches the NaN of a zero-length curve with a zero step
        return 2;
    if (pieces > 64)
        return 64;
    return static_cast<int>(pieces);
}

} // namespace

std::vector<Polyline> rectangle(double width, double height)
{
    return {Polyline{{{0, 0}, {width, 0}, {width, height}, {0, height}}, true}};
}

Polyline roundedRectangle(const Rect& rect, double radius)
{
    const double r = std::max(std::min({rect.width / 2, rect.height / 2, radius}), 0.0);
    if (!(r > 0.001))
        return Polyline{{{rect.minX(), rect.minY()}, {rect.maxX(), rect.minY()},
                         {rect.maxX(), rect.maxY()}, {rect.minX(), rect.maxY()}},
                        true};
    struct Corner {
        Point2 centre;
        double startAngle;
    };
    const Corner corners[] = {
        {{rect.maxX() - r, rect.minY() + r}, -90},
        {{rect.maxX() - r, rect.maxY() - r}, 0},
        {{rect.minX() + r, rect.maxY() - r}, 90},
        {{rect.minX() + r, rect.minY() + r}, 180},
    };
    Polyline outline;
    outline.closed = true;
    outline.points.reserve(52);
    for (const Corner& corner : corners) {
        for (int step = 0; step <= 12; ++step) {
            const double angle = (corner.startAngle + step * 7.5) * degrees;
            outline.points.emplace_back(corner.centre.x + r * std::cos(angle), corner.centre.y + r * std::sin(angle));
        }
    }
    return outline;
}

std::vector<Polyline> ellipse(double width, double height, int segments)
{
    Polyline outline;
    outline.closed = true;
    const int count = std::max(segments, 0);
    outline.points.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double angle = (static_cast<double>(i) / count) * 2 * std::numbers::pi;
        outline.points.emplace_back(width / 2 * std::cos(angle) + width / 2, height / 2 * std::sin(angle) + height / 2);
    }
    return {outline};
}

Rect bounds(const std::vector<Polyline>& outlines)
{
    Rect result = Rect::nullRect();
    for (const Polyline& outline : outlines) {
        for (const Point2& point : outline.points)
            result = result.united(point);
    }
    return result;
}

std::vector<Polyline> place(const std::vector<Polyline>& outlines, const Rect& target)
{
    const std::optional<Placement> mapping = placement(outlines, target);
    if (!mapping)
        return {};
    return mapPoints(outlines, *mapping);
}

std::optional<Placement> placement(const std::vector<Polyline>& outlines, const Rect& target)
{
    const Rect b = bounds(outlines);
    if (b.isNull())
        return std::nullopt;
    const double sx = b.width > 0 ? target.width / b.width : 1;
    const double sy = b.height > 0 ? target.height / b.height : 1;
    return Placement{b.minX(), b.minY(), target.minX(), target.minY(), sx, sy};
}

std::vector<Polyline> normalised(const std::vector<Polyline>& outlines)
{
    const Rect b = bounds(outlines);
    if (b.isNull())
        return outlines;
    return mapPoints(outlines, [&](Point2 p) { return Point2(p.x - b.minX(), p.y - b.minY()); });
}

std::vector<Polyline> flatten(const CurvePath& path, double step)
{
    std::vector<Polyline> result;
    std::vector<Point2> building;
    Point2 current;
    Point2 subpathStart;

    // Each outline is copied out at its own size and `building` keeps its room for the next: a
    // text holds hundreds of thousands of outlines, and moving the growing vector out would keep
    // up to twice the room its points need in each.
    auto finish = [&](bool closed) {
        if (building.size() >= 2)
            result.push_back(Polyline{building, closed});
        building.clear();
    };

    for (const CurvePath::Element& element : path.elements) {
        switch (element.kind) {
        case CurvePath::Kind::move:
            finish(false);
            building.push_back(element.to);
            current = subpathStart = element.to;
            break;
        case CurvePath::Kind::line:
            building.push_back(element.to);
            current = element.to;
            break;
        case CurvePath::Kind::quad: {
            const Point2 s = current, c = element.c1, e = element.to;
            const int n = curvePieces(distance(s, c) + distance(c, e), step);
            for (int i = 1; i <= n; ++i) {
                const double t = static_cast<double>(i) / n, u = 1 - t;
                building.push_back(s * (u * u) + c * (2 * u * t) + e * (t * t));
            }
            current = e;
            break;
        }
        case CurvePath::Kind::cubic: {
            const Point2 s = current, c1 = element.c1, c2 = element.c2, e = element.to;
            const int n = curvePieces(distance(s, c1) + distance(c1, c2) + distance(c2, e), step);
            for (int i = 1; i <= n; ++i) {
                const double t = static_cast<double>(i) / n, u = 1 - t;
                building.push_back(s * (u * u * u) + c1 * (3 * u * u * t) + c2 * (3 * u * t * t) + e * (t * t * t));
            }
            current = e;
            break;
        }
        case CurvePath::Kind::close:
            if (!building.empty() && building.back() == building.front())
                building.pop_back();
            finish(true);
            current = subpathStart;
            break;
        }
    }
    finish(false);
    return result;
}

Polyline penLine(const std::vector<Point2>& points, bool closed, bool smooth)
{
    const int n = static_cast<int>(points.size());
    if (!smooth || n < 3)
        return Polyline{points, closed};

    auto pointAt = [&](int k) -> Point2 {
        if (closed)
            return points[static_cast<std::size_t>(((k % n) + n) % n)];
        return points[static_cast<std::size_t>(std::clamp(k, 0, n - 1))];
    };
    auto knotGap = [](Point2 a, Point2 b) { return std::max(std::sqrt(distance(a, b)), 0.0001); };

    Polyline result;
    result.closed = closed;
    const int segments = closed ? n : n - 1;
    result.points.reserve(static_cast<std::size_t>(segments) * 16 + 1);
    for (int q = 0; q < segments; ++q) {
        const Point2 p0 = pointAt(q - 1), p1 = pointAt(q), p2 = pointAt(q + 1), p3 = pointAt(q + 2);
        const double k1 = knotGap(p0, p1);
        const double k2 = k1 + knotGap(p1, p2);
        const double k3 = k2 + knotGap(p2, p3);
        for (int i = 0; i < 16; ++i) {
            const double u = k1 + i * (k2 - k1) / 16;
            const Point2 a1 = p0 + (p1 - p0) * (u / k1);
            const Point2 a2 = p1 + (p2 - p1) * ((u - k1) / (k2 - k1));
            const Point2 a3 = p2 + (p3 - p2) * ((u - k2) / (k3 - k2));
            const Point2 b1 = a1 + (a2 - a1) * (u / k2);
            const Point2 b2 = a2 + (a3 - a2) * ((u - k1) / (k3 - k1));
            result.points.push_back(b1 + (b2 - b1) * ((u - k1) / (k2 - k1)));
        }
    }
    if (!closed)
        result.points.push_back(points.back());
    return result;
}

bool readsReversed(const Polyline& line)
{
    if (line.closed || line.points.empty())
        return false;
    return line.points.front().x > line.points.back().x;
}

} // namespace kc::Shapes
