#include "LaserCore/vector/ClipperAdapter.h"

#include "LaserCore/vector/Simplify.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <array>
#include <span>
#include <cstdint>
#include <tuple>
#include <initializer_list>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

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

// Points closer than this to the line through their neighbours are left out before stroking
// (mm). A densely sampled outline otherwise gives the offsetter a spike back to every concave
// vertex, each crossing hundreds of its neighbours' spikes.
constexpr double strokeThinning = 0.002;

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

struct StrokedPath {
    ClipperLib::Path path;
    ClipperLib::EndType end;
};

// Interleaves the bits of two 32-bit numbers: points close on the bed get close numbers.
std::uint64_t zOrder(std::uint32_t x, std::uint32_t y)
{
    std::uint64_t code = 0;
    for (int bit = 0; bit < 32; ++bit) {
        code |= static_cast<std::uint64_t>((x >> bit) & 1U) << (2 * bit);
        code |= static_cast<std::uint64_t>((y >> bit) & 1U) << (2 * bit + 1);
    }
    return code;
}

// The positions of `keys` in order along a Z-order curve over their common box, so that keys
// next to each other in the order lie close together on the bed; equal places keep their order.
std::vector<std::size_t> neighbourOrder(const std::vector<ClipperLib::IntPoint>& keys)
{
    ClipperLib::cInt minX = keys.front().X, maxX = minX;
    ClipperLib::cInt minY = keys.front().Y, maxY = minY;
    for (const ClipperLib::IntPoint& key : keys) {
        minX = std::min(minX, key.X);
        maxX = std::max(maxX, key.X);
        minY = std::min(minY, key.Y);
        maxY = std::max(maxY, key.Y);
    }
    const auto scaled = [](ClipperLib::cInt value, ClipperLib::cInt low, ClipperLib::cInt high) {
        if (high <= low)
            return std::uint32_t{0};
        const double share = (static_cast<double>(value) - static_cast<double>(low)) / (static_cast<double>(high) - static_cast<double>(low));
        return static_cast<std::uint32_t>(std::clamp(share, 0.0, 1.0) * 65535.0);
    };
    std::vector<std::pair<std::uint64_t, std::size_t>> placed; // place on the curve, key
    placed.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        placed.emplace_back(zOrder(scaled(keys[i].X, minX, maxX), scaled(keys[i].Y, minY, maxY)), i);
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::size_t> order;
    order.reserve(keys.size());
    for (const auto& [place, index] : placed)
        order.push_back(index);
    return order;
}

// `items` put in the order `neighbourOrder` gives their keys.
template <typename Item>
std::vector<Item> inOrder(std::vector<Item> items, const std::vector<std::size_t>& order)
{
    std::vector<Item> ordered;
    ordered.reserve(items.size());
    for (const std::size_t index : order)
        ordered.push_back(std::move(items[index]));
    return ordered;
}

void sortByNeighbourhood(std::vector<StrokedPath>& paths)
{
    std::vector<ClipperLib::IntPoint> starts;
    starts.reserve(paths.size());
    for (const StrokedPath& path : paths)
        starts.push_back(path.path.front());
    paths = inOrder(std::move(paths), neighbourOrder(starts));
}

// The edge visits of the sweep in which the offsetter unites the raw bands of `paths`, as far as
// they can be told before it runs: each edge of a raw band (the edges moved out to either side,
// and the points of the round joins and ends) visited once at every scan line it spans, the
// group's scan lines spread evenly over its height.
std::uint64_t offsetVisits(const std::vector<StrokedPath>& paths, std::size_t first, std::size_t end, double delta,
                           double pointsPerFullTurn)
{
    double edges = 0;     // of the raw bands
    double spanned = 0;   // their heights added up
    double minY = std::numeric_limits<double>::infinity(), maxY = -minY;
    const double pointsPerRadian = pointsPerFullTurn / (2 * std::numbers::pi);
    for (std::size_t i = first; i < end; ++i) {
        const ClipperLib::Path& path = paths[i].path;
        const std::size_t n = path.size();
        const bool closed = paths[i].end != ClipperLib::etOpenRound;
        for (std::size_t k = 0; k < n; ++k) {
            const ClipperLib::IntPoint& a = path[k];
            minY = std::min(minY, static_cast<double>(a.Y));
            maxY = std::max(maxY, static_cast<double>(a.Y));
            if (k + 1 == n && !closed)
                break;
            const ClipperLib::IntPoint& b = path[(k + 1) % n];
            edges += 2;
            spanned += 2 * std::fabs(static_cast<double>(b.Y) - static_cast<double>(a.Y));
            const ClipperLib::IntPoint& c = path[(k + 2) % n];
            if (k + 2 >= n && !closed)
                continue;
            // The round join at b: as many points as its turn takes of a full circle.
            const double ux = static_cast<double>(b.X - a.X), uy = static_cast<double>(b.Y - a.Y);
            const double vx = static_cast<double>(c.X - b.X), vy = static_cast<double>(c.Y - b.Y);
            const double turn = std::fabs(std::atan2(ux * vy - uy * vx, ux * vx + uy * vy));
            edges += turn * pointsPerRadian + 1;
            spanned += turn * delta;
        }
        if (!closed) {
            edges += pointsPerFullTurn + 2; // a half circle at each end
            spanned += 2 * std::numbers::pi * delta;
        }
    }
    if (!(minY <= maxY))
        return 0;
    const double height = maxY - minY + 2 * delta;
    const double visits = edges + spanned / height * edges;
    return visits >= 1e18 ? std::uint64_t{1'000'000'000'000'000'000} : static_cast<std::uint64_t>(visits);
}

// The band around a few neighbouring paths at a time. The offsetter unites its raw bands in one
// sweep whose cost grows with the square of the edges crossing each scan line; bands of many
// outlines close together (a traced photo) overlap many times over, and merging neighbours first
// leaves the final sweep far fewer edges: several times faster on such pictures.
std::vector<ClipperLib::Paths> bandsByNeighbourhood(std::vector<StrokedPath> paths, double delta, double pointsPerFullTurn,
                                                    SweepBudget* budget)
{
    constexpr std::size_t pathsPerGroup = 8;
    // What one visit of `offsetVisits` costs in the budget's edge visits: raw bands cross one
    // another far more often than the edges of a drawing do (measured on the bands around crossing
    // lattices, where this sweep takes about five times as long as a clipper sweep of as many
    // visits).
    constexpr std::uint64_t workPerOffsetVisit = 5;
    sortByNeighbourhood(paths);
    // Where each group ends. Within a budget every group's sweep is counted before any runs, as
    // the offsetter's sweep cannot be stopped once it runs; a group too costly for one sweep is
    // banded in smaller ones, down to a single path.
    std::vector<std::size_t> ends;
    std::uint64_t total = 0;
    for (std::size_t first = 0; first < paths.size(); first = ends.back()) {
        std::size_t end = std::min(first + pathsPerGroup, paths.size());
        while (budget) {
            budget->throwIfStopped();
            const std::uint64_t work = workPerOffsetVisit * offsetVisits(paths, first, end, delta, pointsPerFullTurn);
            try {
                budget->checkSweep(work);
            } catch (const TooMuchWork&) {
                if (end - first == 1)
                    throw;
                end = first + (end - first) / 2;
                continue;
            }
            total += work;
            if (total > budget->left())
                throw TooMuchWork();
            break;
        }
        ends.push_back(end);
    }
    if (budget)
        budget->spend(total);
    std::vector<ClipperLib::Paths> bands;
    std::size_t first = 0;
    for (const std::size_t end : ends) {
        if (budget)
            budget->throwIfStopped();
        ClipperLib::ClipperOffset offset;
        // Clipper derives its points per turn, π / acos(1 − tolerance / delta), from this tolerance.
        offset.ArcTolerance = delta * (1 - std::cos(std::numbers::pi / pointsPerFullTurn));
        for (std::size_t i = first; i < end; ++i)
            offset.AddPath(paths[i].path, ClipperLib::jtRound, paths[i].end);
        ClipperLib::Paths band;
        offset.Execute(band, delta);
        bands.push_back(std::move(band));
        first = end;
    }
    return bands;
}

// The bands of all groups in one sweep: each is non-overlapping with its outer outlines
// positive, so the non-zero rule over all of them is their union.
ClipperLib::Paths uniteBands(const std::vector<ClipperLib::Paths>& bands)
{
    ClipperLib::Clipper clipper;
    for (const ClipperLib::Paths& band : bands)
        clipper.AddPaths(band, ClipperLib::ptSubject, true);
    ClipperLib::Paths united;
    if (!clipper.Execute(ClipperLib::ctUnion, united, ClipperLib::pftNonZero, ClipperLib::pftNonZero))
        throw Failure();
    return united;
}

// Twice the signed area of the triangle a, b, c: positive when c lies left of a → b. Exact for
// coordinates within loRange, where every product stays below 2⁶².
ClipperLib::cInt turn(const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b, const ClipperLib::IntPoint& c)
{
    return (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
}

// Whether c, known to lie on the line through a and b, lies on the segment between them.
bool withinSegment(const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b, const ClipperLib::IntPoint& c)
{
    return std::min(a.X, b.X) <= c.X && c.X <= std::max(a.X, b.X) && std::min(a.Y, b.Y) <= c.Y && c.Y <= std::max(a.Y, b.Y);
}

// Whether the closed segments a–b and c–d share a point.
bool segmentsMeet(const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b, const ClipperLib::IntPoint& c,
                  const ClipperLib::IntPoint& d)
{
    const ClipperLib::cInt sideA = turn(c, d, a);
    const ClipperLib::cInt sideB = turn(c, d, b);
    const ClipperLib::cInt sideC = turn(a, b, c);
    const ClipperLib::cInt sideD = turn(a, b, d);
    if (((sideA > 0 && sideB < 0) || (sideA < 0 && sideB > 0)) && ((sideC > 0 && sideD < 0) || (sideC < 0 && sideD > 0)))
        return true;
    return (sideA == 0 && withinSegment(c, d, a)) || (sideB == 0 && withinSegment(c, d, b))
           || (sideC == 0 && withinSegment(a, b, c)) || (sideD == 0 && withinSegment(a, b, d));
}

// Whether the walk a → corner → b turns right round and runs back along itself.
bool doublesBack(const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& corner, const ClipperLib::IntPoint& b)
{
    return turn(a, corner, b) == 0 && (a.X - corner.X) * (b.X - corner.X) + (a.Y - corner.Y) * (b.Y - corner.Y) > 0;
}

// The path without points repeating their predecessor (the first counting as the last's
// successor): the same region.
ClipperLib::Path withoutRepeats(const ClipperLib::Path& path)
{
    ClipperLib::Path kept;
    kept.reserve(path.size());
    for (const ClipperLib::IntPoint& point : path) {
        if (kept.empty() || !(kept.back() == point))
            kept.push_back(point);
    }
    while (kept.size() > 1 && kept.back() == kept.front())
        kept.pop_back();
    return kept;
}

// Whether the closed path is a simple polygon: no edge meets another except where neighbours
// share their end, and no edge doubles back along the one before it. Such a polygon encloses its
// region exactly once, so the even-odd and non-zero rules agree on it. Edges are swept by height
// and only those whose heights overlap are compared; a path where that stays expensive (or whose
// coordinates are beyond exact arithmetic here) is answered "no", which is always safe.
bool isSimple(const ClipperLib::Path& path)
{
    const std::size_t count = path.size();
    if (count < 3)
        return false;
    for (const ClipperLib::IntPoint& point : path) {
        if (point.X > ClipperLib::loRange || point.X < -ClipperLib::loRange || point.Y > ClipperLib::loRange
            || point.Y < -ClipperLib::loRange)
            return false;
    }
    const auto start = [&](std::size_t edge) -> const ClipperLib::IntPoint& { return path[edge]; };
    const auto end = [&](std::size_t edge) -> const ClipperLib::IntPoint& { return path[edge + 1 < count ? edge + 1 : 0]; };
    struct Box {
        ClipperLib::cInt minX, maxX, maxY;
    };
    std::vector<Box> boxes(count);
    std::vector<std::pair<ClipperLib::cInt, std::size_t>> edges(count); // lower end, edge
    for (std::size_t edge = 0; edge < count; ++edge) {
        const ClipperLib::IntPoint& a = start(edge);
        const ClipperLib::IntPoint& b = end(edge);
        boxes[edge] = {std::min(a.X, b.X), std::max(a.X, b.X), std::max(a.Y, b.Y)};
        edges[edge] = {std::min(a.Y, b.Y), edge};
    }
    std::sort(edges.begin(), edges.end());

    const std::size_t budget = 32 * count + 256;
    std::size_t comparisons = 0;
    std::vector<std::size_t> active;
    for (const auto& [bottom, edge] : edges) {
        const Box& box = boxes[edge];
        for (std::size_t k = 0; k < active.size();) {
            const std::size_t other = active[k];
            const Box& otherBox = boxes[other];
            if (otherBox.maxY < bottom) {
                active[k] = active.back();
                active.pop_back();
                continue;
            }
            ++k;
            if (++comparisons > budget)
                return false;
            if (otherBox.maxX < box.minX || box.maxX < otherBox.minX)
                continue; // side by side: they cannot meet
            bool meet = false;
            if ((other + 1) % count == edge)
                meet = doublesBack(start(other), start(edge), end(edge));
            else if ((edge + 1) % count == other)
                meet = doublesBack(start(edge), start(other), end(other));
            else
                meet = segmentsMeet(start(edge), end(edge), start(other), end(other));
            if (meet)
                return false;
        }
        active.push_back(edge);
    }
    return true;
}

ClipperLib::Paths uniteEvenOdd(const ClipperLib::Paths& paths)
{
    ClipperLib::Clipper clipper;
    clipper.AddPaths(paths, ClipperLib::ptSubject, true);
    ClipperLib::Paths united;
    if (!clipper.Execute(ClipperLib::ctUnion, united, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd))
        throw Failure();
    return united;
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

namespace {

// When `paths` is one outline that does not cross itself, adds it to `areas` turned anticlockwise
// (an area of its own under any fill rule) and says so; otherwise leaves `areas` alone.
bool addedAsItsOwnArea(const ClipperLib::Paths& paths, ClipperLib::Paths& areas)
{
    if (paths.size() != 1)
        return false;
    ClipperLib::Path outline = withoutRepeats(paths.front());
    if (!isSimple(outline))
        return false;
    if (!ClipperLib::Orientation(outline))
        ClipperLib::ReversePath(outline);
    areas.push_back(std::move(outline));
    return true;
}

} // namespace

std::vector<Polyline> uniteShapes(const std::vector<std::vector<Polyline>>& shapes)
{
    ClipperLib::Paths areas;
    try {
        for (const std::vector<Polyline>& shape : shapes) {
            const ClipperLib::Paths paths = toClipper(shape);
            if (paths.empty())
                continue;
            // The common single outline that does not cross itself is already its own even-odd
            // area: it joins the final union as it is, which spares the clipper a sweep per shape.
            if (addedAsItsOwnArea(paths, areas))
                continue;
            ClipperLib::Paths area = uniteEvenOdd(paths);
            areas.insert(areas.end(), std::make_move_iterator(area.begin()), std::make_move_iterator(area.end()));
        }
        if (areas.empty())
            return {};
        // Each area is non-overlapping with its outer outlines anticlockwise, so the non-zero
        // rule over all of them is their union, in one pass: folding them in one at a time gives
        // the same area but grows quadratically with the number of shapes.
        ClipperLib::Clipper clipper;
        clipper.AddPaths(areas, ClipperLib::ptSubject, true);
        ClipperLib::Paths united;
        if (!clipper.Execute(ClipperLib::ctUnion, united, ClipperLib::pftNonZero, ClipperLib::pftNonZero))
            throw Failure();
        return fromClipper(united);
    } catch (const ClipperLib::clipperException&) {
        throw Failure();
    }
}

void SweepBudget::throwIfStopped() const
{
    if (stop_.stop_requested())
        throw Cancelled();
}

void SweepBudget::spend(std::uint64_t edgeVisits)
{
    throwIfStopped();
    if (edgeVisits > left_)
        throw TooMuchWork();
    left_ -= edgeVisits;
}

void SweepBudget::spendOnPoints(std::uint64_t points)
{
    if (points > points_)
        throw TooMuchWork();
    spend(points * pointWork);
}

void SweepBudget::checkSweep(std::uint64_t work) const
{
    if (work > workPerSweep_)
        throw TooMuchWork();
}

void SweepBudget::spendCrossings(std::uint64_t crossings)
{
    if (crossings > crossingsAllowed())
        throw TooMuchWork();
    if (crossingsLeft_ != unlimited)
        crossingsLeft_ -= crossings;
    crossingsSpent_ += crossings;
}

namespace {

// The closed paths of one sweep, as the groups they come in. The outlines of an area (what one
// union gave, or one outline that never meets itself) never cross each other: its edges can cross
// only those of the other groups.
struct SweptGroup {
    const ClipperLib::Paths* paths = nullptr;
    bool area = false;
};
using Swept = std::span<const SweptGroup>;

// The edges one sweep over the closed paths visits: each edge once for every scan line from its
// lower end up to its upper one, a scan line being a height at which some point lies. Counted
// through each point's rank among the distinct heights, so one sort does it.
std::uint64_t sweepVisits(Swept swept)
{
    std::vector<std::pair<ClipperLib::cInt, std::size_t>> heights; // height, point's place
    for (const SweptGroup& group : swept)
        for (const ClipperLib::Path& path : *group.paths)
            for (const ClipperLib::IntPoint& point : path)
                heights.emplace_back(point.Y, heights.size());
    std::sort(heights.begin(), heights.end());
    std::vector<std::uint32_t> rank(heights.size());
    std::uint32_t distinct = 0;
    for (std::size_t i = 0; i < heights.size(); ++i) {
        if (i > 0 && heights[i].first != heights[i - 1].first)
            ++distinct;
        rank[heights[i].second] = distinct;
    }
    std::uint64_t visits = 0;
    std::size_t first = 0;
    for (const SweptGroup& group : swept)
        for (const ClipperLib::Path& path : *group.paths) {
            for (std::size_t i = 0; i < path.size(); ++i) {
                const std::uint32_t a = rank[first + i];
                const std::uint32_t b = rank[first + (i + 1 < path.size() ? i + 1 : 0)];
                visits += (a < b ? b - a : a - b) + 1;
            }
            first += path.size();
        }
    return visits;
}


// Twice the signed area of the triangle a, b, c, for any coordinates the clipper takes.
__int128 wideTurn(const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b, const ClipperLib::IntPoint& c)
{
    return static_cast<__int128>(b.X - a.X) * (c.Y - a.Y) - static_cast<__int128>(b.Y - a.Y) * (c.X - a.X);
}

int sign(__int128 value) { return value > 0 ? 1 : (value < 0 ? -1 : 0); }
int sign(ClipperLib::cInt value) { return value > 0 ? 1 : (value < 0 ? -1 : 0); }

// The crossings among `count` edges estimated from pairs picked at random with a fixed seed: the
// share of those that cross, times all pairs.
template <typename Edge, typename Cross>
std::uint64_t sampledCrossings(const std::vector<Edge>& edges, const Cross& cross, const std::stop_token& stop,
                               std::uint64_t samples = 1U << 20)
{
    const std::uint64_t count = edges.size();
    const long double pairs = static_cast<long double>(count) * static_cast<long double>(count - 1) / 2;
    std::uint64_t state = 0x5eed5eedULL;
    const auto next = [&state, count] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::size_t>(((state >> 32) * count) >> 32); // the high bits, scaled to the edges
    };
    std::uint64_t crossing = 0;
    double at = 0;
    for (std::uint64_t k = 0; k < samples; ++k) {
        if (k % 4096 == 0 && stop.stop_requested())
            throw Cancelled();
        const std::size_t i = next();
        std::size_t j = next();
        if (j == i)
            j = (j + 1) % count;
        crossing += cross(edges[i], edges[j], at) ? 1 : 0;
    }
    const long double estimate = static_cast<long double>(crossing) * pairs / static_cast<long double>(samples);
    return estimate >= static_cast<long double>(UINT64_MAX / 2) ? UINT64_MAX / 2 : static_cast<std::uint64_t>(estimate);
}

// The places where edges of the closed paths cross each other properly (each meeting inside both
// edges, not at an end), counted up to a little past `limit`. The clipper's time and memory go
// into these: each is a point where its scan lines swap two edges, and gives the result up to two
// points. Only edges that can cross are looked at: an area's edges only with other groups' edges,
// and only where they meet another group's box (neighbouring unions overlap along their seams).
//
// A few edges are counted pair by pair. More are laid into a grid of square cells, about two per
// edge and no smaller than an edge's usual reach, each edge into the cells it passes through, and
// only edges sharing a cell are compared; a crossing is counted in the cell that holds it, so
// once. The counting's own work is bounded by the edges and `limit`: past that, the crossings are
// estimated from the share of the pairs compared so far, or, where long edges pass through more
// cells than that, from a million pairs picked at random. The stop request is looked at every few
// thousand steps.
std::uint64_t countedCrossings(Swept swept, std::uint64_t limit, const std::stop_token& stop)
{
    struct Edge {
        ClipperLib::IntPoint a, b;
        ClipperLib::cInt left, right, bottom, top;
        std::uint32_t group; // its group's place, for an area; every edge of other groups apart
    };
    struct Box {
        ClipperLib::cInt left, right, bottom, top;
        bool meets(const Edge& edge) const
        {
            return edge.left <= right && left <= edge.right && edge.bottom <= top && bottom <= edge.top;
        }
    };
    // The groups' boxes, to leave out the edges of an area that no other group reaches; with
    // many groups every edge is kept.
    constexpr std::size_t boxedGroups = 8;
    std::vector<Box> boxes;
    std::size_t points = 0;
    bool anyArea = false;
    for (const SweptGroup& group : swept)
        anyArea = anyArea || group.area;
    for (const SweptGroup& group : swept) {
        Box box{0, -1, 0, -1};
        bool first = true;
        for (const ClipperLib::Path& path : *group.paths) {
            points += path.size();
            if (swept.size() > boxedGroups || !anyArea)
                continue;
            for (const ClipperLib::IntPoint& point : path) {
                if (first) {
                    box = {point.X, point.X, point.Y, point.Y};
                    first = false;
                }
                box.left = std::min(box.left, point.X);
                box.right = std::max(box.right, point.X);
                box.bottom = std::min(box.bottom, point.Y);
                box.top = std::max(box.top, point.Y);
            }
        }
        boxes.push_back(box);
    }
    if (swept.size() == 1 && swept.front().area)
        return 0;
    std::vector<Edge> edges;
    edges.reserve(points); // grown step by step, a large list is copied over and over
    bool narrow = true; // every coordinate within the range where products fit 64 bits
    std::size_t sinceStopLook = 0;
    constexpr std::uint32_t noGroup = UINT32_MAX;
    for (std::size_t g = 0; g < swept.size(); ++g) {
        const bool area = swept[g].area;
        const bool boxed = area && swept.size() <= boxedGroups;
        for (const ClipperLib::Path& path : *swept[g].paths) {
            sinceStopLook += path.size();
            if (sinceStopLook >= 65536) {
                sinceStopLook = 0;
                if (stop.stop_requested())
                    throw Cancelled();
            }
            for (std::size_t i = 0; i < path.size(); ++i) {
                const ClipperLib::IntPoint& a = path[i];
                const ClipperLib::IntPoint& b = path[i + 1 < path.size() ? i + 1 : 0];
                // Every point starts one edge.
                narrow = narrow && a.X <= ClipperLib::loRange && a.X >= -ClipperLib::loRange && a.Y <= ClipperLib::loRange
                         && a.Y >= -ClipperLib::loRange;
                if (a == b)
                    continue;
                const Edge edge{a, b, std::min(a.X, b.X), std::max(a.X, b.X), std::min(a.Y, b.Y), std::max(a.Y, b.Y),
                                area ? static_cast<std::uint32_t>(g) : noGroup};
                if (boxed) {
                    bool reached = false;
                    for (std::size_t other = 0; other < boxes.size() && !reached; ++other)
                        reached = other != g && boxes[other].meets(edge);
                    if (!reached)
                        continue;
                }
                edges.push_back(edge);
            }
        }
    }
    const std::size_t count = edges.size();
    if (count < 4)
        return 0;
    // Whether p and q cross inside both; `at` is then the fraction along q where they do.
    const auto cross = [narrow](const Edge& p, const Edge& q, double& at) {
        if (p.group == q.group && p.group != noGroup)
            return false; // two edges of one area
        if (p.right <= q.left || q.right <= p.left || p.top <= q.bottom || q.top <= p.bottom)
            return false;
        if (narrow) {
            const ClipperLib::cInt c1 = turn(p.a, p.b, q.a), c2 = turn(p.a, p.b, q.b);
            if (sign(c1) * sign(c2) >= 0 || sign(turn(q.a, q.b, p.a)) * sign(turn(q.a, q.b, p.b)) >= 0)
                return false;
            at = static_cast<double>(c1) / static_cast<double>(c1 - c2);
            return true;
        }
        const __int128 c1 = wideTurn(p.a, p.b, q.a), c2 = wideTurn(p.a, p.b, q.b);
        if (sign(c1) * sign(c2) >= 0 || sign(wideTurn(q.a, q.b, p.a)) * sign(wideTurn(q.a, q.b, p.b)) >= 0)
            return false;
        at = static_cast<double>(c1) / static_cast<double>(c1 - c2);
        return true;
    };
    double at = 0;

    // A few edges (two small shapes) are compared pair by pair, each only with those beside it
    // from left to right.
    constexpr std::size_t fewEdges = 96;
    if (count <= fewEdges) {
        std::sort(edges.begin(), edges.end(), [](const Edge& p, const Edge& q) { return p.left < q.left; });
        std::uint64_t crossings = 0;
        for (std::size_t i = 0; i < count; ++i)
            for (std::size_t j = i + 1; j < count && edges[j].left < edges[i].right; ++j)
                crossings += cross(edges[i], edges[j], at) ? 1 : 0;
        return crossings;
    }

    ClipperLib::cInt minX = edges.front().left, maxX = edges.front().right;
    ClipperLib::cInt minY = edges.front().bottom, maxY = edges.front().top;
    for (const Edge& edge : edges) {
        minX = std::min(minX, edge.left);
        maxX = std::max(maxX, edge.right);
        minY = std::min(minY, edge.bottom);
        maxY = std::max(maxY, edge.top);
    }
    // Square cells, about two per edge, at most a few per edge along a long thin box, and no
    // smaller than an edge's usual reach: an edge laid into many cells is compared with each
    // neighbour in every cell they share (the outlines of overlapping scribbles are long edges
    // packed close together).
    const double width = std::max(1.0, static_cast<double>(maxX) - static_cast<double>(minX));
    const double height = std::max(1.0, static_cast<double>(maxY) - static_cast<double>(minY));
    double reach = 0;
    for (const Edge& edge : edges)
        reach += static_cast<double>(std::max(edge.right - edge.left, edge.top - edge.bottom));
    reach /= static_cast<double>(count);
    double cell = std::sqrt(width * height / static_cast<double>(2 * count));
    cell = std::max({cell, reach, std::max(width, height) / static_cast<double>(2 * count), 1.0});
    const std::size_t columns = std::min<std::size_t>(static_cast<std::size_t>(width / cell) + 1, 2 * count);
    const std::size_t rows = std::min<std::size_t>(static_cast<std::size_t>(height / cell) + 1, 2 * count);
    const auto column = [&](double x) {
        return static_cast<std::size_t>(std::clamp((x - static_cast<double>(minX)) / cell, 0.0, static_cast<double>(columns - 1)));
    };
    const auto row = [&](double y) {
        return static_cast<std::size_t>(std::clamp((y - static_cast<double>(minY)) / cell, 0.0, static_cast<double>(rows - 1)));
    };

    const std::uint64_t workLimit = 16 * static_cast<std::uint64_t>(count) + 16 * std::min<std::uint64_t>(limit, UINT64_MAX / 32) + (1U << 20);
    std::uint64_t work = 0;
    constexpr std::uint64_t stopEvery = 4096;
    std::uint64_t nextStopLook = stopEvery;
    const auto worked = [&](std::uint64_t steps) {
        work += steps;
        if (work >= nextStopLook) {
            nextStopLook = work + stopEvery;
            if (stop.stop_requested())
                throw Cancelled();
        }
        return work <= workLimit;
    };

    // Every cell each edge passes through, walked from its start cell to its end cell.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries; // cell, edge
    entries.reserve(count * 3);
    for (std::size_t e = 0; e < count; ++e) {
        const std::size_t before = entries.size();
        const double ax = static_cast<double>(edges[e].a.X), ay = static_cast<double>(edges[e].a.Y);
        const double bx = static_cast<double>(edges[e].b.X), by = static_cast<double>(edges[e].b.Y);
        std::size_t cx = column(ax), cy = row(ay);
        const std::size_t endX = column(bx), endY = row(by);
        std::size_t steps = (cx > endX ? cx - endX : endX - cx) + (cy > endY ? cy - endY : endY - cy);
        if (steps > 0) {
            // The fraction of the edge at which it leaves the present cell sideways, and up or down.
            const double dx = bx - ax, dy = by - ay;
            const int stepX = dx > 0 ? 1 : -1, stepY = dy > 0 ? 1 : -1;
            const auto boundary = [&](std::size_t c, int step, ClipperLib::cInt origin, double from) {
                return static_cast<double>(origin) + cell * static_cast<double>(step > 0 ? c + 1 : c) - from;
            };
            double nextX = dx != 0 ? boundary(cx, stepX, minX, ax) / dx : HUGE_VAL;
            double nextY = dy != 0 ? boundary(cy, stepY, minY, ay) / dy : HUGE_VAL;
            const double deltaX = dx != 0 ? cell / std::fabs(dx) : HUGE_VAL;
            const double deltaY = dy != 0 ? cell / std::fabs(dy) : HUGE_VAL;
            for (; steps > 0; --steps) {
                entries.emplace_back(static_cast<std::uint32_t>(cy * columns + cx), static_cast<std::uint32_t>(e));
                if (nextX < nextY ? cx != endX : cy == endY) {
                    cx = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(cx) + stepX);
                    nextX += deltaX;
                } else {
                    cy = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(cy) + stepY);
                    nextY += deltaY;
                }
            }
        }
        entries.emplace_back(static_cast<std::uint32_t>(cy * columns + cx), static_cast<std::uint32_t>(e));
        if (!worked(entries.size() - before))
            return sampledCrossings(edges, cross, stop);
    }
    // Between the counted steps the stop is looked at every so many plain ones too: sorting
    // millions of entries, or comparing the pairs of one crowded cell, takes a while.
    std::uint64_t sinceLook = 0;
    const auto step = [&] {
        if (++sinceLook == 65536) {
            sinceLook = 0;
            if (stop.stop_requested())
                throw Cancelled();
        }
    };
    // The entries by cell: a counting sort.
    std::vector<std::uint32_t> firstOf(columns * rows + 1, 0);
    for (const auto& [c, e] : entries) {
        step();
        ++firstOf[c + 1];
    }
    for (std::size_t c = 0; c + 1 < firstOf.size(); ++c) {
        step();
        firstOf[c + 1] += firstOf[c];
    }
    std::vector<std::uint32_t> inCell(entries.size());
    for (const auto& [c, e] : entries) {
        step();
        inCell[firstOf[c]++] = e;
    }
    // Each cell's start moved to the next one's: shift back.
    for (std::size_t c = firstOf.size() - 1; c > 0; --c)
        firstOf[c] = firstOf[c - 1];
    firstOf[0] = 0;
    entries = {};

    // The pairs there are to compare; past the work allowed, the crossings found in the pairs
    // compared so far are taken as the share of all of them.
    std::uint64_t pairs = 0;
    for (std::size_t c = 0; c + 1 < firstOf.size(); ++c) {
        step();
        const std::uint64_t inThisCell = firstOf[c + 1] - firstOf[c];
        pairs += inThisCell * (inThisCell - (inThisCell > 0 ? 1 : 0)) / 2;
    }
    std::uint64_t crossings = 0;
    std::uint64_t compared = 0;
    for (std::size_t c = 0; c + 1 < firstOf.size(); ++c) {
        const std::uint32_t first = firstOf[c], end = firstOf[c + 1];
        if (end - first < 2)
            continue;
        const std::uint64_t inThisCell = static_cast<std::uint64_t>(end - first) * (end - first - 1) / 2;
        if (!worked(inThisCell)) {
            if (compared == 0)
                return sampledCrossings(edges, cross, stop);
            const long double share = static_cast<long double>(crossings) * static_cast<long double>(pairs) / static_cast<long double>(compared);
            return share >= static_cast<long double>(UINT64_MAX / 2) ? UINT64_MAX / 2 : static_cast<std::uint64_t>(share);
        }
        compared += inThisCell;
        for (std::uint32_t i = first; i < end; ++i) {
            const Edge& p = edges[inCell[i]];
            for (std::uint32_t j = i + 1; j < end; ++j) {
                step();
                const Edge& q = edges[inCell[j]];
                if (!cross(p, q, at))
                    continue;
                // Counted in the cell that holds the crossing.
                const double x = static_cast<double>(q.a.X) + at * (static_cast<double>(q.b.X) - static_cast<double>(q.a.X));
                const double y = static_cast<double>(q.a.Y) + at * (static_cast<double>(q.b.Y) - static_cast<double>(q.a.Y));
                if (row(y) * columns + column(x) != c)
                    continue;
                if (++crossings > limit)
                    return crossings;
            }
        }
    }
    return crossings;
}


// The edges of one sweep's closed paths as one numbered list, without copying them: every point
// starts an edge, a path's last point the one that closes it.
class SweptEdgeList {
public:
    // The group of an edge that may cross any other edge.
    static constexpr std::uint32_t anyGroup = UINT32_MAX;

    struct Ends {
        const ClipperLib::IntPoint* a;
        const ClipperLib::IntPoint* b;
        std::uint32_t group; // its group's place for an area, whose edges never cross each other
    };

    explicit SweptEdgeList(Swept swept)
    {
        for (std::size_t g = 0; g < swept.size(); ++g) {
            std::uint64_t own = 0;
            for (const ClipperLib::Path& path : *swept[g].paths) {
                if (path.empty())
                    continue;
                paths_.push_back({&path, count_, swept[g].area ? static_cast<std::uint32_t>(g) : anyGroup});
                count_ += path.size();
                own += path.size();
            }
            if (swept[g].area && own > 1)
                apart_ += own * (own - 1) / 2;
        }
        // Edges of more than a few paths are found through a table of their paths.
        if (paths_.size() > fewPaths) {
            pathOf_.reserve(count_);
            for (std::size_t p = 0; p < paths_.size(); ++p)
                pathOf_.insert(pathOf_.end(), paths_[p].path->size(), static_cast<std::uint32_t>(p));
        }
    }

    std::uint64_t count() const { return count_; }
    std::uint64_t pairs() const { return count_ > 1 ? count_ * (count_ - 1) / 2 : 0; }
    // All pairs but those of two edges of one area.
    std::uint64_t pairsThatCouldCross() const { return pairs() - apart_; }

    Ends edge(std::uint64_t k) const
    {
        std::size_t p = 0;
        if (pathOf_.empty()) {
            while (p + 1 < paths_.size() && paths_[p + 1].first <= k)
                ++p;
        } else {
            p = pathOf_[k];
        }
        const ClipperLib::Path& path = *paths_[p].path;
        const std::size_t i = static_cast<std::size_t>(k - paths_[p].first);
        return {&path[i], &path[i + 1 < path.size() ? i + 1 : 0], paths_[p].group};
    }

private:
    static constexpr std::size_t fewPaths = 4;
    struct PathOf {
        const ClipperLib::Path* path;
        std::uint64_t first; // its first edge
        std::uint32_t group;
    };
    std::vector<PathOf> paths_;
    std::vector<std::uint32_t> pathOf_; // each edge's path, where there are more than a few
    std::uint64_t count_ = 0;
    std::uint64_t apart_ = 0;
};

// Whether the segments a–b and c–d cross inside both.
bool crossInside(const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b, const ClipperLib::IntPoint& c,
                 const ClipperLib::IntPoint& d)
{
    if (std::max(a.X, b.X) <= std::min(c.X, d.X) || std::max(c.X, d.X) <= std::min(a.X, b.X)
        || std::max(a.Y, b.Y) <= std::min(c.Y, d.Y) || std::max(c.Y, d.Y) <= std::min(a.Y, b.Y))
        return false;
    // Whether a coordinate lies beyond ±loRange, where 64-bit products overflow.
    const auto wide = [](ClipperLib::cInt v) {
        return static_cast<std::uint64_t>(v) + static_cast<std::uint64_t>(ClipperLib::loRange) > 2 * static_cast<std::uint64_t>(ClipperLib::loRange);
    };
    if (!(wide(a.X) | wide(a.Y) | wide(b.X) | wide(b.Y) | wide(c.X) | wide(c.Y) | wide(d.X) | wide(d.Y)))
        return sign(turn(a, b, c)) * sign(turn(a, b, d)) < 0 && sign(turn(c, d, a)) * sign(turn(c, d, b)) < 0;
    return sign(wideTurn(a, b, c)) * sign(wideTurn(a, b, d)) < 0 && sign(wideTurn(c, d, a)) * sign(wideTurn(c, d, b)) < 0;
}

// The crossings among the sweep's edges estimated from pairs of edges picked with a fixed seed:
// the share of those that cross, times all pairs. More pairs can be picked to make it finer.
class CrossingPicks {
public:
    CrossingPicks(const SweptEdgeList& edges, const std::stop_token& stop) : edges_(edges), stop_(stop) {}

    // Picks pairs until `picked` are.
    void pickUpTo(std::uint64_t picked)
    {
        const std::uint64_t count = edges_.count();
        if (count < 2)
            return;
        for (; picked_ < picked; ++picked_) {
            if (picked_ % 4096 == 0 && stop_.stop_requested())
                throw Cancelled();
            // Both edges from one step: its high and its low 32 bits, each scaled to the edges.
            state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
            const std::uint64_t i = ((state_ >> 32) * count) >> 32;
            std::uint64_t j = ((state_ & 0xffffffffULL) * count) >> 32;
            if (j == i)
                j = (j + 1) % count;
            const SweptEdgeList::Ends p = edges_.edge(i);
            const SweptEdgeList::Ends q = edges_.edge(j);
            if (p.group == q.group && p.group != SweptEdgeList::anyGroup)
                continue; // two edges of one area
            crossing_ += crossInside(*p.a, *p.b, *q.a, *q.b) ? 1 : 0;
        }
    }

    std::uint64_t picked() const { return picked_; }

    // The estimate from the pairs picked so far, never more than `most`.
    std::uint64_t estimate(std::uint64_t most) const
    {
        if (picked_ == 0)
            return 0;
        const long double estimate = static_cast<long double>(crossing_) * static_cast<long double>(edges_.pairs()) / static_cast<long double>(picked_);
        return estimate >= static_cast<long double>(most) ? most : static_cast<std::uint64_t>(estimate);
    }

private:
    const SweptEdgeList& edges_;
    const std::stop_token& stop_;
    std::uint64_t state_ = 0x5eed5eedULL;
    std::uint64_t picked_ = 0;
    std::uint64_t crossing_ = 0;
};

// At least the crossings of the sweep, as cheaply as one look at each edge: the edges are laid by
// their boxes into the square cells of a grid over the sweep (about two cells per edge, none
// smaller than an edge's usual reach), and the pairs in each cell that could cross are added up; a
// pair that crosses shares the cell that holds its crossing. UINT64_MAX where long edges cover
// more cells than that is worth.
std::uint64_t pairsSharingCells(Swept swept, const SweptEdgeList& edges, const std::stop_token& stop)
{
    const std::uint64_t count = edges.count();
    if (count < 2)
        return 0;
    std::size_t sinceLook = 0;
    const auto look = [&](std::size_t points) {
        sinceLook += points + 1;
        if (sinceLook >= 65536) {
            sinceLook = 0;
            if (stop.stop_requested())
                throw Cancelled();
        }
    };
    // The sweep's box, and an edge's usual reach from every fourth edge.
    const ClipperLib::IntPoint& start = *edges.edge(0).a;
    ClipperLib::cInt minX = start.X, maxX = start.X, minY = start.Y, maxY = start.Y;
    double reach = 0;
    std::uint64_t reached = 0;
    for (const SweptGroup& group : swept)
        for (const ClipperLib::Path& path : *group.paths) {
            look(path.size());
            for (std::size_t i = 0; i < path.size(); ++i) {
                const ClipperLib::IntPoint& a = path[i];
                minX = std::min(minX, a.X);
                maxX = std::max(maxX, a.X);
                minY = std::min(minY, a.Y);
                maxY = std::max(maxY, a.Y);
                if (i % 4 == 0) {
                    const ClipperLib::IntPoint& b = path[i + 1 < path.size() ? i + 1 : 0];
                    reach += static_cast<double>(std::max(a.X > b.X ? a.X - b.X : b.X - a.X, a.Y > b.Y ? a.Y - b.Y : b.Y - a.Y));
                    ++reached;
                }
            }
        }
    reach /= static_cast<double>(std::max<std::uint64_t>(reached, 1));
    const double width = std::max(1.0, static_cast<double>(maxX) - static_cast<double>(minX));
    const double height = std::max(1.0, static_cast<double>(maxY) - static_cast<double>(minY));
    const double cell = std::max({std::sqrt(width * height / static_cast<double>(2 * count)), reach, 1.0});
    const std::size_t columns = std::min<std::uint64_t>(static_cast<std::uint64_t>(width / cell) + 1, 2 * count);
    const std::size_t rows = std::min<std::uint64_t>(static_cast<std::uint64_t>(height / cell) + 1, 2 * count);
    if (columns * rows > 8 * count + 64)
        return UINT64_MAX;
    // A few areas are told apart in each cell, as their own edges never cross; more groups share
    // one count there. The last count of a cell is of all its edges.
    constexpr std::size_t toldApart = 8;
    const std::size_t kinds = swept.size() <= toldApart ? swept.size() : 1;
    const std::size_t stride = kinds + 1;
    std::vector<std::uint32_t> inCell(columns * rows * stride, 0);
    const double scale = 1 / cell;
    const double left = static_cast<double>(minX), bottom = static_cast<double>(minY);
    // The column and row of a point.
    const auto place = [&](const ClipperLib::IntPoint& point) {
        return std::pair{std::min(columns - 1, static_cast<std::size_t>((static_cast<double>(point.X) - left) * scale)),
                         std::min(rows - 1, static_cast<std::size_t>((static_cast<double>(point.Y) - bottom) * scale))};
    };
    const std::uint64_t mostLaid = 8 * count + 4096;
    std::uint64_t laid = 0;
    std::uint64_t pairs = 0;
    for (std::size_t g = 0; g < swept.size(); ++g) {
        const std::size_t kind = kinds > 1 ? g : 0;
        const bool apart = kinds > 1 && swept[g].area;
        for (const ClipperLib::Path& path : *swept[g].paths) {
            if (path.empty())
                continue;
            look(path.size());
            std::pair<std::size_t, std::size_t> from = place(path.front());
            for (std::size_t i = 0; i < path.size(); ++i) {
                const std::pair<std::size_t, std::size_t> to = place(path[i + 1 < path.size() ? i + 1 : 0]);
                const std::size_t c0 = std::min(from.first, to.first), c1 = std::max(from.first, to.first);
                const std::size_t r0 = std::min(from.second, to.second), r1 = std::max(from.second, to.second);
                from = to;
                laid += (c1 - c0 + 1) * (r1 - r0 + 1);
                if (laid > mostLaid)
                    return UINT64_MAX;
                // Each edge already in a cell makes a pair with this one, but one of the same area.
                const auto lay = [&](std::size_t at) {
                    std::uint32_t* here = &inCell[at * stride];
                    pairs += here[kinds] - (apart ? here[kind] : 0);
                    ++here[kinds];
                    ++here[kind];
                };
                if (c0 == c1 && r0 == r1) {
                    lay(r0 * columns + c0); // most edges lie in one cell
                    continue;
                }
                for (std::size_t r = r0; r <= r1; ++r)
                    for (std::size_t c = c0; c <= c1; ++c)
                        lay(r * columns + c);
            }
        }
    }
    return pairs;
}

// Pairs of edges up to which a sweep's crossings are counted in full: picking pairs saves
// nothing there.
constexpr std::uint64_t countedPairs = 256;
// Pairs of edges up to which a sweep's crossings never matter: a couple of thousand crossings at
// most, a few thousandths of a second of the clipper's, next to an allowance of millions. The
// pairs picked to estimate them.
constexpr std::uint64_t negligiblePairs = 2048;
constexpr std::uint64_t negligiblePicks = 16;
// The pairs first picked to estimate the crossings of a larger sweep, and the most picked, for each
// of its edges: picking one costs about a tenth of what counting takes for each edge.
constexpr std::uint64_t sweepPicks = 256;
constexpr std::uint64_t mostPicksPerEdge = 4;

// The crossings of the sweep, counted in full (up to a little past `limit`, see countedCrossings)
// wherever they could refuse it or weigh much, and elsewhere estimated, as there they only weigh
// the sweep's share of the whole allowance. A sweep whose pairs of edges that could cross (all but
// those of two edges of one area) are
// - a few hundred at most, is counted: picking pairs would save nothing;
// - a couple of thousand at most (two small shapes), and no more than `estimateWithin`, has them
//   estimated from a dozen or so pairs picked with a fixed seed: they can never matter;
// - no more than `estimateWithin`, has them estimated from a few hundred pairs where that
//   estimate weighs no more than `minorWork` (the sweep's visits);
// - more, or where that estimate weighs more, has at most the pairs sharing a cell of a grid
//   cross. Where those are an eighth of `estimateWithin` at most, the sweep has them estimated
//   where they, or the estimate of a sweep that could have been refused, weigh no more than
//   `minorWork`.
// A rough estimate (the crossings few, the pairs many) is made finer while that costs less than
// counting. The rest are counted. Counting every crossing of the many small sweeps of a union of
// overlapping shapes cost a sixth of the union's time, and listing every edge to pick from half
// as much again as the picking.
std::uint64_t countCrossings(Swept swept, std::uint64_t limit, std::uint64_t estimateWithin, std::uint64_t minorWork,
                             const std::stop_token& stop)
{
    if (swept.size() == 1 && swept.front().area)
        return 0;
    const SweptEdgeList edges(swept);
    const std::uint64_t couldCross = edges.pairsThatCouldCross();
    if (couldCross <= countedPairs)
        return countedCrossings(swept, limit, stop);
    const std::uint64_t minor = minorWork / SweepBudget::crossingWork;
    CrossingPicks picks(edges, stop);
    // Whether an estimate capped at `most` comes within `minor`; a rough one (the crossings few,
    // the pairs many) is made finer while that costs less than counting.
    const auto minorEstimate = [&](std::uint64_t most) {
        for (std::uint64_t picked = std::max(picks.picked(), sweepPicks);; picked *= 4) {
            picks.pickUpTo(picked);
            if (picks.estimate(most) <= minor)
                return true;
            if (picked * 4 > mostPicksPerEdge * edges.count())
                return false;
        }
    };
    if (couldCross <= estimateWithin) {
        if (couldCross <= negligiblePairs) {
            picks.pickUpTo(negligiblePicks);
            return picks.estimate(couldCross);
        }
        if (minorEstimate(couldCross))
            return picks.estimate(couldCross);
    }
    const std::uint64_t most = pairsSharingCells(swept, edges, stop);
    if (most <= estimateWithin / 8) {
        if (most <= minor) {
            picks.pickUpTo(sweepPicks);
            return picks.estimate(most);
        }
        if (couldCross > estimateWithin && minorEstimate(most))
            return picks.estimate(most);
    }
    return countedCrossings(swept, limit, stop);
}

// A sweep within a budget. The clipper has no hook inside its sweep, so a sweep runs to its end
// once started: `spendOnSweep` keeps it short beforehand. Once it ends, a stop requested
// meanwhile ends the work, and the points it made are counted.
class GuardedClipper : public ClipperLib::Clipper {
public:
    // Throws Cancelled once a stop was requested, TooMuchWork where the sweep made more points
    // than allowed, Failure where the clipper failed of itself.
    void execute(ClipperLib::ClipType operation, ClipperLib::Paths& solution, ClipperLib::PolyFillType subjectRule,
                 ClipperLib::PolyFillType clipRule, SweepBudget& budget)
    {
        const bool succeeded = Execute(operation, solution, subjectRule, clipRule);
        budget.throwIfStopped();
        if (!succeeded)
            throw Failure();
        std::uint64_t points = 0;
        for (const ClipperLib::Path& path : solution)
            points += path.size();
        budget.spendOnPoints(points);
    }
};

// Takes a sweep's work from the budget before it runs: its edge visits, and where the budget
// counts crossings, the places where its edges cross (counted where they could refuse the sweep,
// else mostly estimated: see countCrossings), each weighted by what it costs. A sweep whose
// edges cross more often than one more sweep may meet, or whose work is more than one sweep may
// do, is refused before it runs, so every sweep stays short enough for a stop to land soon after
// it (long edges across a drawing of many scan lines cost a sweep seconds with few crossings).
// The points it makes are taken once it has run (GuardedClipper).
void spendOnSweep(Swept swept, SweepBudget& budget)
{
    budget.throwIfStopped();
    const std::uint64_t visits = sweepVisits(swept);
    // A sweep whose edge visits alone pass the budget is refused before its crossings are
    // counted, which takes a while and memory over a large drawing.
    if (visits > budget.sweepWorkAllowed())
        throw TooMuchWork();
    std::uint64_t crossings = 0;
    if (budget.countsCrossings()) {
        const std::uint64_t allowed = budget.crossingsAllowed();
        // The crossings the sweep may meet before its work would pass what one sweep may do.
        const std::uint64_t perSweep = budget.workPerSweep();
        const std::uint64_t room = perSweep == SweepBudget::unlimited ? SweepBudget::unlimited
                                   : perSweep <= visits                ? 0
                                                                       : (perSweep - visits) / SweepBudget::crossingWork;
        crossings = countCrossings(swept, allowed, std::min(allowed, room), visits, budget.stopToken());
        if (crossings > allowed)
            throw TooMuchWork();
    }
    const std::uint64_t work = visits + crossings * SweepBudget::crossingWork;
    budget.checkSweep(work);
    budget.spend(work);
    budget.spendCrossings(crossings);
}

ClipperLib::Paths unitedWithin(const ClipperLib::Paths& paths, ClipperLib::PolyFillType rule, SweepBudget& budget)
{
    const SweptGroup swept[] = {{&paths, false}};
    spendOnSweep(swept, budget);
    GuardedClipper clipper;
    if (!clipper.AddPaths(paths, ClipperLib::ptSubject, true))
        return {}; // every path lies along a line: no area (the clipper fails on an empty input)
    ClipperLib::Paths united;
    clipper.execute(ClipperLib::ctUnion, united, rule, rule, budget);
    return united;
}

// The union of areas (each non-overlapping, its outer outlines anticlockwise), under the non-zero
// rule in one sweep.
ClipperLib::Paths areasUnitedWithin(const std::vector<ClipperLib::Paths>& areas, SweepBudget& budget)
{
    std::vector<SweptGroup> swept;
    swept.reserve(areas.size());
    for (const ClipperLib::Paths& area : areas)
        swept.push_back({&area, true});
    spendOnSweep(swept, budget);
    GuardedClipper clipper;
    bool any = false;
    for (const ClipperLib::Paths& area : areas)
        any = clipper.AddPaths(area, ClipperLib::ptSubject, true) || any;
    if (!any)
        return {};
    ClipperLib::Paths united;
    clipper.execute(ClipperLib::ctUnion, united, ClipperLib::pftNonZero, ClipperLib::pftNonZero, budget);
    return united;
}

// Shapes united in one sweep at most: more are united stepwise. Up to here a drawing unites
// exactly as it always did.
constexpr std::size_t areasPerSweep = 256;
// Neighbouring unions united together at each step of the stepwise union after the first, which
// unites pairs (four measured fastest on overlapping scribbles; two and eight are slower).
constexpr std::size_t areasPerStep = 4;

// One shape on its way into a stepwise union: its paths and the rule that decides its inside.
struct RuledPaths {
    ClipperLib::Paths paths;
    ClipperLib::PolyFillType rule = ClipperLib::pftNonZero;
    bool ownArea = false; // one outline that never meets itself, turned anticlockwise: an area as it is
};

// The shapes in order along a Z-order curve over their boxes' centres, so that shapes next to
// each other in the list lie close together on the bed.
std::vector<RuledPaths> inNeighbourOrder(std::vector<RuledPaths> shapes)
{
    std::vector<ClipperLib::IntPoint> centres;
    centres.reserve(shapes.size());
    for (const RuledPaths& shape : shapes) {
        ClipperLib::cInt left = shape.paths.front().front().X, right = left;
        ClipperLib::cInt bottom = shape.paths.front().front().Y, top = bottom;
        for (const ClipperLib::Path& path : shape.paths)
            for (const ClipperLib::IntPoint& point : path) {
                left = std::min(left, point.X);
                right = std::max(right, point.X);
                bottom = std::min(bottom, point.Y);
                top = std::max(top, point.Y);
            }
        centres.emplace_back(left + (right - left) / 2, bottom + (top - bottom) / 2);
    }
    return inOrder(std::move(shapes), neighbourOrder(centres));
}

// The union of two shapes, each under its own rule, in one sweep (the clipper reads the subject
// and the clip each under its own rule), once the budget has allowed it.
ClipperLib::Paths pairWithin(const RuledPaths& first, const RuledPaths& second, SweepBudget& budget)
{
    const SweptGroup swept[] = {{&first.paths, first.ownArea}, {&second.paths, second.ownArea}};
    spendOnSweep(swept, budget);
    GuardedClipper clipper;
    const bool subject = clipper.AddPaths(first.paths, ClipperLib::ptSubject, true);
    const bool clip = clipper.AddPaths(second.paths, ClipperLib::ptClip, true);
    if (!subject && !clip)
        return {};
    ClipperLib::Paths united;
    clipper.execute(ClipperLib::ctUnion, united, first.rule, second.rule, budget);
    return united;
}

// The union of many shapes, each under its own rule: in order along a Z-order curve over their
// boxes' centres, each two neighbours are united in one sweep, then each run of a few of those
// unions, and so on until one remains. Where the shapes overlap, the unions lose the edges
// inside them, and no sweep meets the edges of every shape at once (a single sweep's time grows
// with the edges crossing each scan line times the scan lines).
ClipperLib::Paths uniteStepwise(std::vector<RuledPaths> shapes, SweepBudget& budget)
{
    shapes = inNeighbourOrder(std::move(shapes));
    std::vector<ClipperLib::Paths> level;
    level.reserve(shapes.size() / 2 + 1);
    for (std::size_t first = 0; first < shapes.size(); first += 2) {
        if (first + 1 < shapes.size())
            level.push_back(pairWithin(shapes[first], shapes[first + 1], budget));
        else if (shapes[first].ownArea)
            level.push_back(std::move(shapes[first].paths));
        else
            level.push_back(unitedWithin(shapes[first].paths, shapes[first].rule, budget));
    }
    shapes.clear();
    // Every union now winds once round its inside: the non-zero rule over several is their union.
    while (level.size() > 1) {
        std::vector<ClipperLib::Paths> next;
        next.reserve(level.size() / areasPerStep + 1);
        for (std::size_t first = 0; first < level.size(); first += areasPerStep) {
            const std::size_t end = std::min(first + areasPerStep, level.size());
            if (end - first == 1) {
                next.push_back(std::move(level[first]));
                continue;
            }
            std::vector<ClipperLib::Paths> run(std::make_move_iterator(level.begin() + std::ptrdiff_t(first)),
                                               std::make_move_iterator(level.begin() + std::ptrdiff_t(end)));
            next.push_back(areasUnitedWithin(run, budget));
        }
        level = std::move(next);
    }
    return level.empty() ? ClipperLib::Paths{} : std::move(level.front());
}

} // namespace

std::vector<Polyline> uniteFilledShapes(const std::vector<FilledShape>& shapes, SweepBudget& budget)
{
    try {
        std::vector<RuledPaths> drawn;
        for (const FilledShape& shape : shapes) {
            RuledPaths ruled{toClipper(*shape.outlines), toClipper(shape.rule)};
            if (ruled.paths.empty())
                continue;
            // A single outline that does not cross itself is its own area under either rule.
            ClipperLib::Paths area;
            if (addedAsItsOwnArea(ruled.paths, area))
                ruled = RuledPaths{std::move(area), ClipperLib::pftNonZero, true};
            drawn.push_back(std::move(ruled));
        }
        if (shapes.size() > 1 && drawn.size() > areasPerSweep)
            return fromClipper(uniteStepwise(std::move(drawn), budget));

        std::vector<ClipperLib::Paths> areas;
        for (RuledPaths& shape : drawn) {
            ClipperLib::Paths area = shape.ownArea ? std::move(shape.paths) : unitedWithin(shape.paths, shape.rule, budget);
            if (!area.empty())
                areas.push_back(std::move(area));
        }
        if (areas.empty())
            return {};
        // Every area now winds once round its inside, so the non-zero rule over all of them is
        // their union.
        if (shapes.size() > 1)
            return fromClipper(areasUnitedWithin(areas, budget));
        ClipperLib::Paths all;
        for (ClipperLib::Paths& area : areas)
            all.insert(all.end(), std::make_move_iterator(area.begin()), std::make_move_iterator(area.end()));
        return fromClipper(all);
    } catch (const ClipperLib::clipperException&) {
        throw Failure();
    }
}

double filledArea(const Polyline& outline, FillRule rule, SweepBudget& budget)
{
    try {
        const ClipperLib::Path path = toClipper(outline);
        if (path.size() < 3)
            return 0;
        double area = 0;
        for (const ClipperLib::Path& part : unitedWithin({path}, toClipper(rule), budget))
            area += std::fabs(ClipperLib::Area(part));
        return area / (unitsPerMillimetre * unitsPerMillimetre);
    } catch (const ClipperLib::clipperException&) {
        throw Failure();
    }
}

bool isSimpleOutline(const Polyline& outline)
{
    try {
        return isSimple(withoutRepeats(toClipper(outline)));
    } catch (const Failure&) {
        return false;
    }
}

namespace {

enum class Pen { line, filled };

void addPenPaths(std::vector<StrokedPath>& paths, const std::vector<Polyline>& polylines, Pen pen)
{
    for (const Polyline& polyline : Shapes::simplify(polylines, strokeThinning)) {
        ClipperLib::Path path = toClipper(polyline);
        if (path.empty())
            continue;
        ClipperLib::EndType end = polyline.closed ? ClipperLib::etClosedLine : ClipperLib::etOpenRound;
        if (pen == Pen::filled && polyline.closed && path.size() >= 3) {
            // The offsetter takes the orientation of a group's lowest filled outline for all of
            // them; every one anticlockwise grows outward whatever its neighbours.
            if (!ClipperLib::Orientation(path))
                ClipperLib::ReversePath(path);
            end = ClipperLib::etClosedPolygon;
        }
        paths.push_back({std::move(path), end});
    }
}

ClipperLib::Paths sweptWithin(ClipperLib::ClipType operation, const ClipperLib::Paths& subject,
                              ClipperLib::PolyFillType subjectRule, const ClipperLib::Paths& clip,
                              ClipperLib::PolyFillType clipRule, SweepBudget& budget);

// The pen's area; within `budget` when one is given (each group's band counted before it is drawn,
// and the sweep that unites them), else unbounded.
std::vector<Polyline> drawWithPen(const std::vector<Polyline>& lines, const std::vector<Polyline>& filled,
                                  const std::vector<Polyline>& areas, double distance, SweepBudget* budget = nullptr)
{
    if (!std::isfinite(distance) || !(distance > 0))
        return {};
    std::vector<StrokedPath> paths;
    addPenPaths(paths, lines, Pen::line);
    addPenPaths(paths, filled, Pen::filled);
    const ClipperLib::Paths areaPaths = toClipper(areas);
    if (paths.empty() && areaPaths.empty())
        return {};
    const double delta = distance * unitsPerMillimetre;
    // The band reaches `delta` beyond the farthest point; the offsetter converts those coordinates
    // to integers before any range check of its own, so they must fit first.
    ClipperLib::cInt largest = 0;
    for (const StrokedPath& path : paths)
        largest = std::max(largest, largestMagnitude({path.path}));
    if (!(static_cast<double>(largest) + delta < static_cast<double>(ClipperLib::hiRange)))
        throw Failure();
    try {
        std::vector<ClipperLib::Paths> bands;
        if (!paths.empty())
            bands = bandsByNeighbourhood(std::move(paths), delta, pointsPerTurn(distance), budget);
        bands.push_back(areaPaths);
        if (!budget)
            return fromClipper(uniteBands(bands));
        ClipperLib::Paths all;
        for (ClipperLib::Paths& band : bands)
            all.insert(all.end(), std::make_move_iterator(band.begin()), std::make_move_iterator(band.end()));
        return fromClipper(sweptWithin(ClipperLib::ctUnion, all, ClipperLib::pftNonZero, {}, ClipperLib::pftNonZero, *budget));
    } catch (const ClipperLib::clipperException&) {
        throw Failure();
    }
}

} // namespace

std::vector<Polyline> stroke(const std::vector<Polyline>& polylines, double distance)
{
    return drawWithPen(polylines, {}, {}, distance);
}

std::vector<Polyline> drawAround(const std::vector<Polyline>& lines, const std::vector<Polyline>& filled,
                                 const std::vector<Polyline>& areas, double distance)
{
    return drawWithPen(lines, filled, areas, distance);
}

std::vector<Polyline> drawAround(const std::vector<Polyline>& lines, const std::vector<Polyline>& filled,
                                 const std::vector<Polyline>& areas, double distance, SweepBudget& budget)
{
    return drawWithPen(lines, filled, areas, distance, &budget);
}

namespace {

// One sweep of `operation` within `budget`, with the plain clipper's answers: an input whose
// paths all lie along lines fails as it does there.
ClipperLib::Paths sweptWithin(ClipperLib::ClipType operation, const ClipperLib::Paths& subject,
                              ClipperLib::PolyFillType subjectRule, const ClipperLib::Paths& clip,
                              ClipperLib::PolyFillType clipRule, SweepBudget& budget)
{
    const SweptGroup swept[] = {{&subject, false}, {&clip, false}};
    spendOnSweep(swept, budget);
    GuardedClipper clipper;
    clipper.AddPaths(subject, ClipperLib::ptSubject, true);
    clipper.AddPaths(clip, ClipperLib::ptClip, true);
    ClipperLib::Paths solution;
    clipper.execute(operation, solution, subjectRule, clipRule, budget);
    return solution;
}

} // namespace

std::vector<Polyline> combine(Operation operation,
                              const std::vector<Polyline>& subject, FillRule subjectRule,
                              const std::vector<Polyline>& clip, FillRule clipRule, SweepBudget& budget)
{
    const ClipperLib::Paths subjectPaths = toClipper(subject);
    const ClipperLib::Paths clipPaths = toClipper(clip);
    if (subjectPaths.empty() && clipPaths.empty())
        return {};
    try {
        return fromClipper(sweptWithin(toClipper(operation), subjectPaths, toClipper(subjectRule), clipPaths,
                                       toClipper(clipRule), budget));
    } catch (const ClipperLib::clipperException&) {
        throw Failure();
    }
}

std::vector<Polyline> unite(const std::vector<Polyline>& outlines, FillRule rule, SweepBudget& budget)
{
    return combine(Operation::unite, outlines, rule, {}, rule, budget);
}

std::vector<Polyline> uniteShapes(const std::vector<std::vector<Polyline>>& shapes, SweepBudget& budget)
{
    // The steps of the plain uniteShapes, each sweep within the budget.
    ClipperLib::Paths areas;
    try {
        for (const std::vector<Polyline>& shape : shapes) {
            budget.throwIfStopped();
            const ClipperLib::Paths paths = toClipper(shape);
            if (paths.empty() || addedAsItsOwnArea(paths, areas))
                continue;
            ClipperLib::Paths area =
                sweptWithin(ClipperLib::ctUnion, paths, ClipperLib::pftEvenOdd, {}, ClipperLib::pftEvenOdd, budget);
            areas.insert(areas.end(), std::make_move_iterator(area.begin()), std::make_move_iterator(area.end()));
        }
        if (areas.empty())
            return {};
        return fromClipper(sweptWithin(ClipperLib::ctUnion, areas, ClipperLib::pftNonZero, {}, ClipperLib::pftNonZero, budget));
    } catch (const ClipperLib::clipperException&) {
        throw Failure();
    }
}

std::vector<Polyline> stroke(const std::vector<Polyline>& polylines, double distance, SweepBudget& budget)
{
    return drawWithPen(polylines, {}, {}, distance, &budget);
}

namespace {

// The heights a sweep's least visits are counted against: 2 MB of them.
constexpr std::size_t sampledHeights = std::size_t{1} << 18;

// Points between two looks at the stop while the least visits are counted.
constexpr std::size_t pointsPerStopLook = 65536;

// The heights in units of the points of `outline` that toClipper() keeps (those that are numbers);
// false when one cannot be represented.
bool unitHeights(const Polyline& outline, std::vector<ClipperLib::cInt>& heights)
{
    heights.clear();
    for (const Point2& point : outline.points) {
        if (!std::isfinite(point.x) || !std::isfinite(point.y))
            continue;
        const std::optional<std::int64_t> y = toUnits(point.y);
        if (!toUnits(point.x) || !y)
            return false;
        heights.push_back(*y);
    }
    return true;
}

// At least the edge visits sweepVisits() counts for the paths toClipper() makes of `outlines`,
// counted up to just past `enough`: every edge once, and once more for each height of a sample of
// the points' heights that lies above its lower end and at or below its upper one. The sample's
// heights are heights of the sweep's own scan lines, so each edge meets no more of them than of
// those. Nothing when a coordinate cannot be represented.
std::uint64_t leastSweepVisits(const std::vector<Polyline>& outlines, std::uint64_t enough, const std::stop_token& stop)
{
    std::size_t points = 0;
    for (const Polyline& outline : outlines)
        points += outline.points.size();
    const std::size_t stride = points / sampledHeights + 1;
    std::vector<ClipperLib::cInt> heights; // of one path
    std::vector<ClipperLib::cInt> sample;
    sample.reserve(points / stride + 1);
    std::size_t kept = 0;
    std::size_t sinceLook = 0;
    const auto look = [&](std::size_t count) {
        sinceLook += count + 1;
        if (sinceLook >= pointsPerStopLook) {
            sinceLook = 0;
            if (stop.stop_requested())
                throw Cancelled();
        }
    };
    for (const Polyline& outline : outlines) {
        look(outline.points.size());
        if (!unitHeights(outline, heights))
            return 0;
        if (heights.size() < 3)
            continue; // toClipper() leaves it out
        for (const ClipperLib::cInt height : heights) {
            if (kept++ % stride == 0)
                sample.push_back(height);
        }
    }
    std::sort(sample.begin(), sample.end());
    sample.erase(std::unique(sample.begin(), sample.end()), sample.end());
    // How many sampled heights lie at or below `height`.
    const auto atOrBelow = [&](ClipperLib::cInt height) {
        return static_cast<std::uint64_t>(std::upper_bound(sample.begin(), sample.end(), height) - sample.begin());
    };
    std::uint64_t visits = 0;
    for (const Polyline& outline : outlines) {
        look(outline.points.size());
        if (!unitHeights(outline, heights))
            return 0;
        if (heights.size() < 3)
            continue;
        const std::uint64_t first = atOrBelow(heights.front());
        std::uint64_t previous = first;
        for (std::size_t i = 1; i <= heights.size(); ++i) {
            const std::uint64_t next = i < heights.size() ? atOrBelow(heights[i]) : first;
            visits += (previous < next ? next - previous : previous - next) + 1;
            previous = next;
        }
        if (visits > enough)
            return visits;
    }
    return visits;
}

} // namespace

void checkSweepAhead(const std::vector<Polyline>& outlines, const SweepBudget& budget)
{
    budget.throwIfStopped();
    std::size_t points = 0;
    for (const Polyline& outline : outlines)
        points += outline.points.size();
    // Fewer points than the sample: the sweep's own count is exact, and as cheap.
    if (points <= sampledHeights)
        return;
    const std::uint64_t allowed = budget.sweepWorkAllowed();
    if (leastSweepVisits(outlines, allowed, budget.stopToken()) > allowed)
        throw TooMuchWork();
}

} // namespace kc::ClipperAdapter

