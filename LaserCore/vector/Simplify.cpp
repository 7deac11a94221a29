#include "LaserCore/vector/Simplify.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace kc::Shapes {

namespace {

// Distance from `point` to the line through `first` and `last`; to `first` when they coincide.
double distanceFromChord(Point2 point, Point2 first, Point2 last, double chordLength)
{
    if (chordLength < 1e-12)
        return distance(point, first);
    return std::fabs(point.x * (last.y - first.y) - point.y * (last.x - first.x) + last.x * first.y - last.y * first.x)
           / chordLength;
}

// The points of `points` that the recursive split keeps, in order: a run is split at its inner
// point farthest from its chord (the first of equal ones) while that point lies strictly beyond
// the tolerance. The runs wait on an explicit stack, since the split can go as deep as there are
// points (a spiral, a long traced contour).
std::vector<Point2> simplifyRun(const std::vector<Point2>& points, double tolerance)
{
    if (points.size() < 3)
        return points;
    std::vector<bool> kept(points.size(), false);
    kept.front() = kept.back() = true;
    std::vector<std::pair<std::size_t, std::size_t>> runs{{0, points.size() - 1}};
    while (!runs.empty()) {
        const auto [first, last] = runs.back();
        runs.pop_back();
        if (last - first < 2)
            continue;
        const double chordLength = distance(points[first], points[last]);
        double farthest = 0;
        std::size_t split = first;
        for (std::size_t i = first + 1; i < last; ++i) {
            const double d = distanceFromChord(points[i], points[first], points[last], chordLength);
            if (d > farthest) {
                farthest = d;
                split = i;
            }
        }
        if (!(farthest > tolerance))
            continue;
        if (split == first) {
            // Every inner point lies on the chord, yet a negative tolerance asks to keep even
            // those: splitting at the run's own start would never end.
            for (std::size_t i = first + 1; i < last; ++i)
                kept[i] = true;
            continue;
        }
        kept[split] = true;
        runs.emplace_back(first, split);
        runs.emplace_back(split, last);
    }
    std::vector<Point2> result;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (kept[i])
            result.push_back(points[i]);
    }
    return result;
}

Polyline simplifyClosed(const Polyline& polyline, double tolerance)
{
    const std::vector<Point2>& points = polyline.points;
    const Point2 start = points.front();
    std::size_t farthestIndex = 0;
    double farthest = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const double d = distance(points[i], start);
        if (d > farthest) {
            farthest = d;
            farthestIndex = i;
        }
    }
    const std::vector<Point2> firstHalf =
        simplifyRun(std::vector<Point2>(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(farthestIndex) + 1),
                    tolerance);
    std::vector<Point2> secondRun(points.begin() + static_cast<std::ptrdiff_t>(farthestIndex), points.end());
    secondRun.push_back(start);
    const std::vector<Point2> secondHalf = simplifyRun(secondRun, tolerance);

    // Each half ends where the other begins, so its last point is left out of the join.
    Polyline result;
    result.closed = true;
    result.points.assign(firstHalf.begin(), firstHalf.end() - 1);
    result.points.insert(result.points.end(), secondHalf.begin(), secondHalf.end() - 1);
    if (result.points.size() < 3)
        return polyline;
    return result;
}

} // namespace

std::vector<Polyline> simplify(const std::vector<Polyline>& polylines, double tolerance)
{
    std::vector<Polyline> result;
    result.reserve(polylines.size());
    for (const Polyline& polyline : polylines) {
        if (polyline.points.size() < 4)
            result.push_back(polyline);
        else if (polyline.closed)
            result.push_back(simplifyClosed(polyline, tolerance));
        else
            result.push_back(Polyline{simplifyRun(polyline.points, tolerance), false});
    }
    return result;
}

} // namespace kc::Shapes
