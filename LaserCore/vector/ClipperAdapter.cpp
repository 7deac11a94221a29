#include "LaserCore/vector/ClipperAdapter.h"

#include <polyclipping/clipper.hpp>

#include <cmath>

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

ClipperLib::Paths toClipper(const std::vector<Polyline>& outlines)
{
    ClipperLib::Paths paths;
    paths.reserve(outlines.size());
    for (const Polyline& outline : outlines) {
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

} // namespace kc::ClipperAdapter
