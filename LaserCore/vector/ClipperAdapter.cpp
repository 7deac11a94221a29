#include "LaserCore/vector/ClipperAdapter.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kc::ClipperAdapter {

namespace {

ClipperLib::PolyFillType toClipper(FillRule rule)
{
    return rule == FillRule::evenOdd ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero;
}

ClipperLib::ClipType toClipper(Operation operation)
{
    switch (operation) {
    case Operation::unite:
        return ClipperLib::ctUnion;
    case Operation::intersect:
        return ClipperLib::ctIntersection;
    case Operation::subtract:
        return ClipperLib::ctDifference;
    case Operation::exclusiveOr:
        return ClipperLib::ctXor;
    }
    return ClipperLib::ctUnion;
}

ClipperLib::Path toClipper(const Polyline& outline)
{
    ClipperLib::Path path;
    path.reserve(outline.points.size());
    for (const Point2& point : outline.points) {
        if (!std::isfinite(point.x) || !std::isfinite(point.y))
            continue; // a point that is not a place cannot bound a region
        const std::optional<std::int64_t> x = toUnits(point.x);
        const std::optional<std::int64_t> y = toUnits(point.y);
        if (!x || !y)
            throw Failure();
        path.emplace_back(*x, *y);
    }
    return path;
}

ClipperLib::Paths toClipper(const std::vector<Polyline>& outlines)
{
    ClipperLib::Paths paths;
    paths.reserve(outlines.size());
    for (const Polyline& outline : outlines) {
        ClipperLib::Path path = toClipper(outline);
        if (path.size() >= 3)
            paths.push_back(std::move(path));
    }
    return paths;
}

std::vector<Polyline> fromClipper(const ClipperLib::Paths& paths)
{
    std::vector<Polyline> outlines;
    outlines.reserve(paths.size());
    for (const ClipperLib::Path& path : paths) {
        Polyline outline;
        outline.closed = true;
        outline.points.reserve(path.size());
        for (const ClipperLib::IntPoint& point : path)
            outline.points.emplace_back(toMillimetres(point.X), toMillimetres(point.Y));
        outlines.push_back(std::move(outline));
    }
    return outlines;
}

ClipperLib::cInt largestMagnitude(const ClipperLib::Paths& paths)
{
    ClipperLib::cInt largest = 0;
    for (const ClipperLib::Path& path : paths) {
        for (const ClipperLib::IntPoint& point : path)
            largest = std::max({largest, point.X < 0 ? -point.X : point.X, point.Y < 0 ? -point.Y : point.Y});
    }
    return largest;
}

// Points for a full turn of round join: four times the pieces into which a 0.2 mm flattening step
// cuts one quarter-circle Bézier curve of this radius (its control polygon is 1.7377 radii long),
// so a round corner is as fine as a flattened curve and never finer.
double pointsPerTurn(double radius)
{
    constexpr double step = 0.2;
    constexpr double kappa = 4.0 / 3.0 * (std::numbers::sqrt2 - 1);
    const double controlPolygon = (2 * kappa + std::numbers::sqrt2 * (1 - kappa)) * radius;
    const double pieces = std::clamp(std::trunc(controlPolygon / step), 2.0, 64.0);
    return 4 * pieces;
}

} // namespace

Failure::Failure() : UserError(QStringLiteral("These shapes could not be combined. Check that they lie on the bed."))
{
}

std::optional<std::int64_t> toUnits(double millimetres)
{
    const double units = std::round(millimetres * unitsPerMillimetre);
    // Clipper refuses coordinates beyond hiRange; checking here also keeps the conversion defined.
    constexpr double limit = static_cast<double>(ClipperLib::hiRange);
    if (!std::isfinite(units) || !(std::fabs(units) < limit))
        return std::nullopt;
    return static_cast<std::int64_t>(units);
}

double toMillimetres(std::int64_t units)
{
    return static_cast<double>(units) / unitsPerMillimetre;
}

bool fits(const std::vector<Polyline>& polylines)
{
    for (const Polyline& polyline : polylines) {
        for (const Point2& point : polyline.points) {
            if (std::isfinite(point.x) && std::isfinite(point.y) && (!toUnits(point.x) || !toUnits(point.y)))
                return false;
        }
    }
    return true;
}

std::vector<Polyline> combine(Operation operation,
                              const std::vector<Polyline>& subject, FillRule subjectRule,
                              const std::vector<Polyline>& clip, FillRule clipRule)
{
    const ClipperLib::Paths subjectPaths = toClipper(subject);
    const ClipperLib::Paths clipPaths = toClipper(clip);
    if (subjectPaths.empty() && clipPaths.empty())
        return {}; // Clipper reports an empty input as a failure
    ClipperLib::Paths solution;
    try {
        ClipperLib::Clipper clipper;
        clipper.AddPaths(subjectPaths, ClipperLib::ptSubject, true);
        clipper.AddPaths(clipPaths, ClipperLib::ptClip, true);
        if (!clipper.Execute(toClipper(operation), solution, toClipper(subjectRule), toClipper(clipRule)))
            throw Failure();
    } catch (const ClipperLib::clipperException&) {
        throw Failure();
    }
    // Clipper hands outer outlines back with a positive area in its Y-up units: anticlockwise.
    return fromClipper(solution);
}

std::vector<Polyline> unite(const std::vector<Polyline>& outlines, FillRule rule)
{
    return combine(Operation::unite, outlines, rule, {}, rule);
}

std::vector<Polyline> stroke(const std::vector<Polyline>& polylines, double distance)
{
    if (!std::isfinite(distance) || !(distance > 0))
        return {};
    ClipperLib::Paths closedLines;
    ClipperLib::Paths openLines;
    for (const Polyline& polyline : polylines) {
        ClipperLib::Path path = toClipper(polyline);
        if (path.empty())
            continue;
        (polyline.closed ? closedLines : openLines).push_back(std::move(path));
    }
    if (closedLines.empty() && openLines.empty())
        return {};
    const double delta = distance * unitsPerMillimetre;
    // The band reaches `delta` beyond the farthest point; the offsetter converts those coordinates
    // to integers before any range check of its own, so they must fit first.
    const double reach = static_cast<double>(std::max(largestMagnitude(closedLines), largestMagnitude(openLines))) + delta;
    if (!(reach < static_cast<double>(ClipperLib::hiRange)))
        throw Failure();
    ClipperLib::Paths solution;
    try {
        ClipperLib::ClipperOffset offset;
        // Clipper derives its points per turn, π / acos(1 − tolerance / delta), from this tolerance.
        offset.ArcTolerance = delta * (1 - std::cos(std::numbers::pi / pointsPerTurn(distance)));
        offset.AddPaths(closedLines, ClipperLib::jtRound, ClipperLib::etClosedLine);
        offset.AddPaths(openLines, ClipperLib::jtRound, ClipperLib::etOpenRound);
        offset.Execute(solution, delta);
    } catch (const ClipperLib::clipperException&) {
        throw Failure();
    }
    return fromClipper(solution);
}

} // namespace kc::ClipperAdapter
