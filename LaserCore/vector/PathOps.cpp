#include "LaserCore/vector/PathOps.h"

#include "LaserCore/vector/BoxedOutline.h"
#include "LaserCore/vector/ClipperAdapter.h"
#include "LaserCore/vector/CulledOutline.h"

#include <cmath>
#include <cstddef>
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
// error: every caller relies on these operations never failing.
template <typename Operation>
std::vector<Polyline> orNothing(Operation&& operation)
{
    try {
        return operation();
    } catch (const ClipperAdapter::Failure&) {
        return {};
    }
}

// The even-odd area of each shape that has closed outlines, all in one list: within a shape the
// outlines no longer overlap, outer ones anticlockwise and holes clockwise, so a point lies in a
// shape's area exactly when the shape's outlines wind once around it.
std::vector<std::vector<Polyline>> normalisedShapes(const std::vector<std::vector<Polyline>>& shapes)
{
    std::vector<std::vector<Polyline>> areas;
    for (const std::vector<Polyline>& shape : shapes) {
        const std::vector<Polyline> outlines = closedOutlines(shape);
        if (!outlines.empty())
            areas.push_back(ClipperAdapter::unite(outlines, FillRule::evenOdd));
    }
    return areas;
}

// The outline filter: with `holes`, small outlines inside another are dropped (the specks a round
// pen leaves inside the line); without, everything inside another is dropped.
std::vector<Polyline> keepOuterOutlines(std::vector<Polyline> outlines, bool holes)
{
    constexpr double smallestHole = 4; // mm²
    const std::vector<BoxedOutline> boxed = boxedOutlines(outlines);
    std::vector<bool> keep(outlines.size(), true);
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        const Polyline& candidate = outlines[i];
        if (candidate.points.empty() || (holes && !(std::fabs(signedArea(candidate)) < smallestHole)))
            continue;
        for (std::size_t j = 0; j < outlines.size(); ++j) {
            const Polyline& other = outlines[j];
            if (other.points.size() > 2 && boxed[j].contains(candidate.points.front()) && !(other == candidate)) {
                keep[i] = false;
                break;
            }
        }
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

std::vector<Polyline> weld(const std::vector<Polyline>& polylines)
{
    const std::vector<Polyline> outlines = closedOutlines(polylines);
    if (outlines.empty())
        return polylines;
    return orNothing([&] {
        std::vector<Polyline> result = ClipperAdapter::unite(outlines, FillRule::nonZero);
        appendOpenPolylines(result, polylines);
        return result;
    });
}

std::vector<Polyline> unite(const std::vector<std::vector<Polyline>>& shapes)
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
        std::vector<Polyline> result = ClipperAdapter::uniteShapes(areas);
        for (const std::vector<Polyline>& shape : shapes)
            appendOpenPolylines(result, shape);
        return result;
    });
}

std::vector<Polyline> subtract(const std::vector<Polyline>& base, const std::vector<std::vector<Polyline>>& others)
{
    return orNothing([&] {
        const std::vector<Polyline> area = ClipperAdapter::unite(closedOutlines(base), FillRule::evenOdd);
        if (area.empty())
            return area;
        const std::vector<std::vector<Polyline>> cutters = normalisedShapes(others);
        if (cutters.empty())
            return area;
        // Taking each cutter away in turn leaves what taking their union away leaves.
        std::vector<Polyline> cut;
        for (const std::vector<Polyline>& cutter : cutters)
            cut.insert(cut.end(), cutter.begin(), cutter.end());
        return ClipperAdapter::combine(Operation::subtract, area, FillRule::evenOdd, cut, FillRule::nonZero);
    });
}

std::vector<Polyline> intersect(const std::vector<std::vector<Polyline>>& shapes)
{
    return orNothing([&] {
        std::vector<Polyline> accumulator;
        bool started = false;
        for (const std::vector<Polyline>& shape : shapes) {
            const std::vector<Polyline> outlines = closedOutlines(shape);
            if (outlines.empty())
                continue;
            accumulator = started ? ClipperAdapter::combine(Operation::intersect, accumulator, FillRule::evenOdd,
                                                            outlines, FillRule::evenOdd)
                                  : ClipperAdapter::unite(outlines, FillRule::evenOdd);
            started = true;
            if (accumulator.empty())
                break; // nothing is shared any more
        }
        return accumulator;
    });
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
    std::vector<Polyline> drawn;
    for (const Polyline& polyline : polylines) {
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
            if (std::optional<std::vector<Polyline>> area = CulledOutline::area(drawn, distance))
                return keepOuterOutlines(std::move(*area), holes);
        }
        const std::vector<Polyline> band = ClipperAdapter::stroke(drawn, distance);
        std::vector<Polyline> area =
            ClipperAdapter::combine(Operation::unite, band, FillRule::nonZero, drawn, FillRule::nonZero);
        return keepOuterOutlines(std::move(area), holes);
    });
}

} // namespace kc::PathOps
