#pragma once

#include "LaserCore/geometry/CurvePath.h"
#include "LaserCore/geometry/Polyline.h"
#include "LaserCore/geometry/Rect.h"

#include <optional>
#include <vector>

// Stateless builders and utilities for outlines. Every builder keeps the closed flag of each
// input polyline and the order of the input list.
namespace kc::Shapes {

// (0, 0), (width, 0), (width, height), (0, height), closed.
std::vector<Polyline> rectangle(double width, double height);

// Four quarter circles of 13 points each (52 in all), starting at (maxX − r, minY); a radius of
// 0.001 or less gives the plain four corners.
Polyline roundedRectangle(const Rect& rect, double radius);

// `segments` points on the ellipse inscribed in (0, 0)–(width, height), from (width, height/2)
// anticlockwise.
std::vector<Polyline> ellipse(double width, double height, int segments);

// The smallest rectangle holding every point; the null rectangle when there is none.
Rect bounds(const std::vector<Polyline>& outlines);

// The outlines stretched (each axis on its own) so that their bounds fill `target`.
std::vector<Polyline> place(const std::vector<Polyline>& outlines, const Rect& target);

// What place() does to each point, for reading the placed points one by one.
struct Placement {
    double fromX = 0, fromY = 0; // the minimum corner of the outlines' bounds
    double toX = 0, toY = 0;     // the minimum corner of the target
    double scaleX = 1, scaleY = 1;

    Point2 operator()(Point2 p) const { return Point2(toX + (p.x - fromX) * scaleX, toY + (p.y - fromY) * scaleY); }
};

// The placement of the outlines into `target`; absent when they hold no point.
std::optional<Placement> placement(const std::vector<Polyline>& outlines, const Rect& target);

// The outlines moved so that their bounds start at (0, 0).
std::vector<Polyline> normalised(const std::vector<Polyline>& outlines);

// Each subpath as straight segments; every curve becomes 2 to 64 pieces depending on the
// length of its control polygon divided by `step` (mm).
std::vector<Polyline> flatten(const CurvePath& path, double step);

// A freehand stroke, smoothed with a centripetal Catmull–Rom spline when asked.
Polyline penLine(const std::vector<Point2>& points, bool closed, bool smooth);

// True when text laid along this open line would read right to left.
bool readsReversed(const Polyline& line);

} // namespace kc::Shapes
