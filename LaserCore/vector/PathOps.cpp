#include "LaserCore/vector/PathOps.h"

#include "LaserCore/geometry/BoxTree.h"
#include "LaserCore/vector/BoxedOutline.h"
#include "LaserCore/vector/ClipperAdapter.h"
#include "LaserCore/vector/CulledOutline.h"
#include "LaserCore/vector/PointLooks.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

namespace kc::PathOps {

namespace {

using ClipperAdapter::FillRule;
using ClipperAdapter::Operation;

void appendOpenPolylines(std::vector<Polyline>& result, const std::vector<Polyline>& polylines)
{
    for (const Polyline& polyline : polylines) {
        if (!polyline.closed)
            result.push_back(polyline);
    }
}

// Runs one operation; input the clipper refuses is unusable, so it gives nothing rather than an
// error: every caller relies on these operations never failing. (A budget's refusal and a stop
// are not failures of the input: they pass on.)
template <typename Operation>
std::vector<Polyline> orNothing(Operation&& operation)
{
    try {
        return operation();
    } catch (const ClipperAdapter::Failure&) {
        return {};
    }
}

// The clipper's operations, within the budget when there is one: the operations below are
// written once for both forms, so both give the same results.
using Budget = ClipperAdapter::SweepBudget;

std::vector<Polyline> united(const std::vector<Polyline>& outlines, FillRule rule, Budget* budget)
{
    return budget ? ClipperAdapter::unite(outlines, rule, *budget) : ClipperAdapter::unite(outlines, rule);
}

std::vector<Polyline> combined(Operation operation, const std::vector<Polyline>& subject, FillRule subjectRule,
                               const std::vector<Polyline>& clip, FillRule clipRule, Budget* budget)
{
    return budget ? ClipperAdapter::combine(operation, subject, subjectRule, clip, clipRule, *budget)
                  : ClipperAdapter::combine(operation, subject, subjectRule, clip, clipRule);
}

std::vector<Polyline> stroked(const std::vector<Polyline>& polylines, double distance, Budget* budget)
{
    return budget ? ClipperAdapter::stroke(polylines, distance, *budget) : ClipperAdapter::stroke(polylines, distance);
}

void throwIfStopped(const Budget* budget)
{
    if (budget)
        budget->throwIfStopped();
}

// The even-odd area of each shape that has closed outlines, all in one list: within a shape the
// outlines no longer overlap, outer ones anticlockwise and holes clockwise, so a point lies in a
// shape's area exactly when the shape's outlines wind once around it.
std::vector<std::vector<Polyline>> normalisedShapes(const std::vector<std::vector<Polyline>>& shapes, Budget* budget)
{
    std::vector<std::vector<Polyline>> areas;
    for (const std::vector<Polyline>& shape : shapes) {
        const std::vector<Polyline> outlines = closedOutlines(shape);
        if (!outlines.empty())
            areas.push_back(united(outlines, FillRule::evenOdd, budget));
    }
    return areas;
}

// The outline filter: with `holes`, small outlines inside another are dropped (the specks a round
// pen leaves inside the line); without, everything inside another is dropped. Only the outlines
// whose boxes hold a candidate's first point are walked (a tree of boxes finds them), and within
// `budget` the points walked count against its work and its stop is looked at as it goes.
std::vector<Polyline> keepOuterOutlines(std::vector<Polyline> outlines, bool holes, Budget* budget)
{
    constexpr double smallestHole = 4;          // mm²
    constexpr std::uint64_t pointsPerWork = 16; // points walked per unit of the budget's work
    constexpr std::size_t outlinesPerLook = 4096;
    const std::vector<BoxedOutline> boxed = boxedOutlines(outlines);
    std::vector<BoxTree::Box> boxes;
    std::vector<std::uint32_t> others;
    boxes.reserve(outlines.size());
    for (std::size_t j = 0; j < outlines.size(); ++j) {
        boxes.push_back(boxed[j].box());
        if (outlines[j].points.size() > 2)
            others.push_back(static_cast<std::uint32_t>(j));
    }
    const BoxTree tree(boxes, others);
    std::uint64_t walked = 0;
    std::vector<bool> keep(outlines.size(), true);
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        if (budget && i % outlinesPerLook == 0) {
            budget->spend(walked / pointsPerWork);
            walked %= pointsPerWork;
        }
        const Polyline& candidate = outlines[i];
        if (candidate.points.empty() || (holes && !(std::fabs(signedArea(candidate)) < smallestHole)))
            continue;
        tree.forEachNear(candidate.points.front(), [&](std::uint32_t j) {
            if (!keep[i])
                return;
            walked += outlines[j].points.size();
            if (boxed[j].contains(candidate.points.front()) && !(outlines[j] == candidate))
                keep[i] = false;
        });
    }
    std::vector<Polyline> kept;
    kept.reserve(outlines.size());
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        if (keep[i])
            kept.push_back(std::move(outlines[i]));
    }
    return kept;
}

} // namespace

bool isClosedOutline(const Polyline& polyline)
{
    return polyline.closed && polyline.points.size() >= 3;
}

std::vector<Polyline> closedOutlines(const std::vector<Polyline>& polylines)
{
    std::vector<Polyline> outlines;
    for (const Polyline& polyline : polylines) {
        if (isClosedOutline(polyline))
            outlines.push_back(polyline);
    }
    return outlines;
}

namespace {

std::vector<Polyline> weldWithin(const std::vector<Polyline>& polylines, Budget* budget)
{
    const std::vector<Polyline> outlines = closedOutlines(polylines);
    if (outlines.empty())
        return polylines;
    return orNothing([&] {
        std::vector<Polyline> result = united(outlines, FillRule::nonZero, budget);
        appendOpenPolylines(result, polylines);
        return result;
    });
}

std::vector<Polyline> uniteWithin(const std::vector<std::vector<Polyline>>& shapes, Budget* budget)
{
    bool anyArea = false;
    for (const std::vector<Polyline>& shape : shapes) {
        for (const Polyline& polyline : shape)
            anyArea = anyArea || isClosedOutline(polyline);
    }
    if (!anyArea) {
        std::vector<Polyline> joined;
        for (const std::vector<Polyline>& shape : shapes)
            joined.insert(joined.end(), shape.begin(), shape.end());
        return joined;
    }
    return orNothing([&] {
        std::vector<std::vector<Polyline>> areas;
        areas.reserve(shapes.size());
        for (const std::vector<Polyline>& shape : shapes)
            areas.push_back(closedOutlines(shape));
        std::vector<Polyline> result =
            budget ? ClipperAdapter::uniteShapes(areas, *budget) : ClipperAdapter::uniteShapes(areas);
        for (const std::vector<Polyline>& shape : shapes)
            appendOpenPolylines(result, shape);
        return result;
    });
}

std::vector<Polyline> subtractWithin(const std::vector<Polyline>& base, const std::vector<std::vector<Polyline>>& others,
                                     Budget* budget)
{
    return orNothing([&] {
        const std::vector<Polyline> area = united(closedOutlines(base), FillRule::evenOdd, budget);
        if (area.empty())
            return area;
        const std::vector<std::vector<Polyline>> cutters = normalisedShapes(others, budget);
        if (cutters.empty())
            return area;
        // Taking each cutter away in turn leaves what taking their union away leaves.
        std::vector<Polyline> cut;
        for (const std::vector<Polyline>& cutter : cutters)
            cut.insert(cut.end(), cutter.begin(), cutter.end());
        return combined(Operation::subtract, area, FillRule::evenOdd, cut, FillRule::nonZero, budget);
    });
}

std::vector<Polyline> intersectWithin(const std::vector<std::vector<Polyline>>& shapes, Budget* budget)
{
    return orNothing([&] {
        std::vector<Polyline> accumulator;
        bool started = false;
        for (const std::vector<Polyline>& shape : shapes) {
            const std::vector<Polyline> outlines = closedOutlines(shape);
            if (outlines.empty())
                continue;
            accumulator = started ? combined(Operation::intersect, accumulator, FillRule::evenOdd, outlines,
                                             FillRule::evenOdd, budget)
                                  : united(outlines, FillRule::evenOdd, budget);
            started = true;
            if (accumulator.empty())
                break; // nothing is shared any more
        }
        return accumulator;
    });
}

std::vector<Polyline> outlineWithin(const std::vector<Polyline>& polylines, double distance, bool holes, Budget* budget)
{
    // A busy drawing holds millions of points: copying them counts, and the stop is looked at.
    PointLooks looking(budget);
    std::vector<Polyline> drawn;
    for (const Polyline& polyline : polylines) {
        looking.look(polyline.points.size() + 1);
        if (polyline.points.size() >= 2)
            drawn.push_back(polyline);
    }
    if (drawn.empty())
        return {};
    // A busy drawing's bands overlap many times over and one sweep through all of them takes
    // seconds; the culled way strokes only the edges near the result's edge, for the same area.
    constexpr std::size_t busyDrawing = 20000; // points
    std::size_t points = 0;
    for (const Polyline& polyline : drawn)
        points += polyline.points.size();
    return orNothing([&] {
        if (points >= busyDrawing) {
            // Its grid and the edges it strokes are bounded by its own rules (CulledOutline.cpp).
            throwIfStopped(budget);
            std::optional<std::vector<Polyline>> area =
                budget ? CulledOutline::area(drawn, distance, *budget) : CulledOutline::area(drawn, distance);
            if (area) {
                throwIfStopped(budget);
                return keepOuterOutlines(std::move(*area), holes, budget);
            }
        }
        const std::vector<Polyline> band = stroked(drawn, distance, budget);
        std::vector<Polyline> area = combined(Operation::unite, band, FillRule::nonZero, drawn, FillRule::nonZero, budget);
        throwIfStopped(budget);
        return keepOuterOutlines(std::move(area), holes, budget);
    });
}

} // namespace

std::vector<Polyline> weld(const std::vector<Polyline>& polylines)
{
    return weldWithin(polylines, nullptr);
}

std::vector<Polyline> weld(const std::vector<Polyline>& polylines, Budget& budget)
{
    return weldWithin(polylines, &budget);
}

std::vector<Polyline> unite(const std::vector<std::vector<Polyline>>& shapes)
{
    return uniteWithin(shapes, nullptr);
}

std::vector<Polyline> unite(const std::vector<std::vector<Polyline>>& shapes, Budget& budget)
{
    return uniteWithin(shapes, &budget);
}

std::vector<Polyline> subtract(const std::vector<Polyline>& base, const std::vector<std::vector<Polyline>>& others)
{
    return subtractWithin(base, others, nullptr);
}

std::vector<Polyline> subtract(const std::vector<Polyline>& base, const std::vector<std::vector<Polyline>>& others,
                               Budget& budget)
{
    return subtractWithin(base, others, &budget);
}

std::vector<Polyline> intersect(const std::vector<std::vector<Polyline>>& shapes)
{
    return intersectWithin(shapes, nullptr);
}

std::vector<Polyline> intersect(const std::vector<std::vector<Polyline>>& shapes, Budget& budget)
{
    return intersectWithin(shapes, &budget);
}

std::vector<Polyline> inset(const std::vector<Polyline>& polylines, double distance)
{
    return orNothing([&] {
        std::vector<Polyline> area = ClipperAdapter::unite(closedOutlines(polylines), FillRule::evenOdd);
        if (area.empty() || !(distance > 0))
            return area;
        if (distance == std::numeric_limits<double>::infinity())
            return std::vector<Polyline>{};
        // The band reaches `distance` into the area; its round joins lie outside, where the
        // subtraction removes nothing, so convex corners of what remains stay sharp.
        const std::vector<Polyline> band = ClipperAdapter::stroke(area, distance);
        return ClipperAdapter::combine(Operation::subtract, area, FillRule::nonZero, band, FillRule::nonZero);
    });
}

std::vector<Polyline> outline(const std::vector<Polyline>& polylines, double distance, bool holes)
{
    return outlineWithin(polylines, distance, holes, nullptr);
}

std::vector<Polyline> outline(const std::vector<Polyline>& polylines, double distance, bool holes, Budget& budget)
{
    return outlineWithin(polylines, distance, holes, &budget);
}

} // namespace kc::PathOps
