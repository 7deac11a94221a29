#include "LaserCore/vector/Stencil.h"

#include "LaserCore/geometry/BoxTree.h"
#include "LaserCore/vector/BoxedOutline.h"
#include "LaserCore/vector/ClipperAdapter.h"
#include "LaserCore/vector/PathOps.h"
#include "LaserCore/vector/PointLooks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace kc::Stencil {

namespace {

constexpr double overlap = 0.3;           // mm a bar reaches past each edge of its gap, at most
constexpr double sideLineFactor = 0.98;   // side lines at this share of half the width
constexpr double leastExtent = 1e-6;      // mm: an island narrower than this gets no bar across it
constexpr double axisPreference = 1.5;    // the vertical bar wins unless it is this much longer
constexpr int rounds = 4;

// Outlines between two looks at the stop while the islands are found.
constexpr std::size_t outlinesPerLook = 4096;

// Closed outlines holding a point, asked of a tree of their boxes: only the outlines whose boxes
// hold the point are walked, not every outline of the drawing.
class Holders {
public:
    Holders(const std::vector<Polyline>& outlines, const std::vector<bool>& asked)
        : boxed_(boxedOutlines(outlines))
    {
        std::vector<std::uint32_t> entries;
        boxes_.reserve(boxed_.size());
        for (std::size_t i = 0; i < boxed_.size(); ++i) {
            boxes_.push_back(boxed_[i].box());
            if (asked[i])
                entries.push_back(static_cast<std::uint32_t>(i));
        }
        tree_.emplace(boxes_, entries);
    }

    // Calls `visit(j)` for every asked outline j whose winding number around `point` is not 0, in
    // no particular order; `looking` counts the outlines walked.
    template <typename Visit>
    void forEachHolder(Point2 point, PointLooks& looking, Visit visit)
    {
        tree_->forEachNear(point, [&](std::uint32_t j) {
            looking.look(boxed_[j].outline().points.size());
            if (boxed_[j].contains(point))
                visit(j);
        });
    }

private:
    std::vector<BoxedOutline> boxed_;
    std::vector<BoxTree::Box> boxes_;
    std::optional<BoxTree> tree_;
};

// The four searches all look upwards on mapped points; each direction maps the points in and
// the bar's corners back out so that every bar comes out anticlockwise.
enum class Direction { up, down, right, left };
constexpr std::array<Direction, 4> directions{Direction::up, Direction::down, Direction::right, Direction::left};

Point2 mapIn(Direction direction, Point2 point)
{
    switch (direction) {
    case Direction::up:
        return point;
    case Direction::down:
        return {point.x, -point.y};
    case Direction::right:
        return {point.y, point.x};
    case Direction::left:
        return {point.y, -point.x};
    }
    return point;
}

Polyline barOut(Direction direction, const Candidate& c)
{
    const double x0 = c.minX, x1 = c.maxX, y0 = c.minY, y1 = c.maxY;
    Polyline bar;
    bar.closed = true;
    switch (direction) {
    case Direction::up:
        bar.points = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        break;
    case Direction::down:
        bar.points = {{x0, -y0}, {x1, -y0}, {x1, -y1}, {x0, -y1}};
        std::reverse(bar.points.begin(), bar.points.end());
        break;
    case Direction::right:
        bar.points = {{y0, x0}, {y0, x1}, {y1, x1}, {y1, x0}};
        std::reverse(bar.points.begin(), bar.points.end());
        break;
    case Direction::left:
        bar.points = {{-y0, x0}, {-y0, x1}, {-y1, x1}, {-y1, x0}};
        break;
    }
    return bar;
}

std::vector<std::vector<Point2>> mappedPoints(Direction direction, const std::vector<Polyline>& outlines)
{
    std::vector<std::vector<Point2>> mapped;
    mapped.reserve(outlines.size());
    for (const Polyline& outline : outlines) {
        std::vector<Point2> points;
        points.reserve(outline.points.size());
        for (const Point2& point : outline.points)
            points.push_back(mapIn(direction, point));
        mapped.push_back(std::move(points));
    }
    return mapped;
}

bool contains(const std::vector<Point2>& outline, Point2 point)
{
    return PathOps::windingNumber(point, Polyline{outline, true}) != 0;
}

const Bridge* shorter(const std::optional<Bridge>& first, const std::optional<Bridge>& second)
{
    if (first && second)
        return second->length < first->length ? &*second : &*first;
    if (first)
        return &*first;
    return second ? &*second : nullptr;
}

// One bar: the shortest, preferring one whose far end is outside every island.
std::vector<Polyline> chooseOne(std::array<std::optional<Bridge>, 4> found)
{
    const bool anyOutside = std::any_of(found.begin(), found.end(), [](const auto& b) { return b && b->outside; });
    if (anyOutside) {
        for (std::optional<Bridge>& bridge : found) {
            if (bridge && !bridge->outside)
                bridge.reset();
        }
    }
    const Bridge* vertical = shorter(found[0], found[1]);
    const Bridge* horizontal = shorter(found[2], found[3]);
    if (vertical && horizontal)
        return {vertical->length <= axisPreference * horizontal->length ? vertical->bar : horizontal->bar};
    if (vertical)
        return {vertical->bar};
    if (horizontal)
        return {horizontal->bar};
    return {};
}

// A pair of opposite bars: the vertical pair unless its longer bar is more than 1.5 times the
// horizontal pair's longer one.
std::vector<Polyline> choosePair(const std::array<std::optional<Bridge>, 4>& found)
{
    std::vector<Polyline> vertical, horizontal;
    for (int i : {0, 1}) {
        if (found[i])
            vertical.push_back(found[i]->bar);
    }
    for (int i : {2, 3}) {
        if (found[i])
            horizontal.push_back(found[i]->bar);
    }
    const auto pairLength = [&](int a, int b) {
        return found[a] && found[b] ? std::max(found[a]->length, found[b]->length)
                                    : std::numeric_limits<double>::infinity();
    };
    const double dV = pairLength(0, 1);
    const double dH = pairLength(2, 3);
    if (std::isfinite(dV) && dV <= axisPreference * dH)
        return vertical;
    if (std::isfinite(dH))
        return horizontal;
    return horizontal.size() > vertical.size() ? horizontal : vertical;
}

// Cuts the bars out of the outlines' openings, which ties each bridged island to what lies beyond.
std::vector<Polyline> cutBars(const std::vector<Polyline>& outlines, const std::vector<Polyline>& bars,
                              ClipperAdapter::SweepBudget* budget)
{
    if (budget)
        return PathOps::subtract(outlines, {PathOps::weld(bars, *budget)}, *budget);
    return PathOps::subtract(outlines, {PathOps::weld(bars)});
}

} // namespace

double usableWidth(double width)
{
    if (std::isnan(width))
        return defaultWidth;
    return std::clamp(width, widthRange.lower, widthRange.upper);
}

namespace {

std::vector<int> holesWithin(const std::vector<Polyline>& outlines, PointLooks& looking)
{
    std::vector<bool> closed(outlines.size());
    for (std::size_t i = 0; i < outlines.size(); ++i)
        closed[i] = PathOps::isClosedOutline(outlines[i]);
    looking.look(outlines.size() * 8);
    Holders holders(outlines, closed);
    std::vector<int> islands;
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        if (i % outlinesPerLook == 0)
            looking.throwIfStopped();
        if (!closed[i])
            continue;
        int count = 0;
        holders.forEachHolder(outlines[i].points.front(), looking, [&](std::size_t j) {
            if (j != i)
                ++count;
        });
        if (count % 2 != 0)
            islands.push_back(static_cast<int>(i));
    }
    return islands;
}

} // namespace

std::vector<int> holes(const std::vector<Polyline>& outlines)
{
    PointLooks looking(nullptr);
    return holesWithin(outlines, looking);
}

std::vector<int> holes(const std::vector<Polyline>& outlines, ClipperAdapter::SweepBudget& budget)
{
    PointLooks looking(&budget);
    return holesWithin(outlines, looking);
}

int holeCount(const std::vector<Polyline>& outlines)
{
    return static_cast<int>(holes(outlines).size());
}

int holeCount(const std::vector<Polyline>& outlines, ClipperAdapter::SweepBudget& budget)
{
    return static_cast<int>(holes(outlines, budget).size());
}

std::vector<double> crossings(const std::vector<std::vector<Point2>>& outlines, double x)
{
    std::vector<double> heights;
    for (const std::vector<Point2>& outline : outlines) {
        const std::size_t count = outline.size();
        for (std::size_t i = 0; i < count; ++i) {
            const Point2 p = outline[i];
            const Point2 q = outline[i + 1 < count ? i + 1 : 0];
            if ((p.x <= x && x < q.x) || (q.x <= x && x < p.x)) {
                const double height = p.y + (q.y - p.y) * (x - p.x) / (q.x - p.x);
                if (!std::isnan(height))
                    heights.push_back(height);
            }
        }
    }
    std::sort(heights.begin(), heights.end());
    return heights;
}

namespace {

// The bar upwards from island `hole`, its far end's `outside` not yet decided, and the point
// where the far end lands, which decides it.
struct Reach {
    Candidate candidate;
    Point2 farEnd;
};

std::optional<Reach> reachUp(const std::vector<std::vector<Point2>>& outlines, int hole, double width)
{
    if (hole < 0 || static_cast<std::size_t>(hole) >= outlines.size())
        return std::nullopt;
    const std::vector<Point2>& island = outlines[static_cast<std::size_t>(hole)];
    if (island.empty())
        return std::nullopt;
    double minX = island.front().x, maxX = island.front().x;
    for (const Point2& point : island) {
        minX = std::min(minX, point.x);
        maxX = std::max(maxX, point.x);
    }
    if (!(maxX - minX > leastExtent))
        return std::nullopt;
    const double c = (minX + maxX) / 2;

    const std::vector<double> own = crossings({island}, c);
    if (own.empty())
        return std::nullopt;
    const double islandTop = own.back();

    // The crossing nearest the island's top is its edge; an even index means the gap above it
    // is an opening (below the crossing lies material).
    const std::vector<double> ys = crossings(outlines, c);
    if (ys.empty())
        return std::nullopt;
    std::size_t g = 0;
    for (std::size_t i = 1; i < ys.size(); ++i) {
        if (std::fabs(ys[i] - islandTop) < std::fabs(ys[g] - islandTop))
            g = i;
    }
    if (g + 1 >= ys.size() || g % 2 != 0)
        return std::nullopt;

    // How deep the bar may reach into the material on either side of the gap.
    const double nearDepth = g >= 1 ? (ys[g] - ys[g - 1]) / 2 : overlap;
    const double farDepth = g + 2 < ys.size() ? (ys[g + 2] - ys[g + 1]) / 2 : overlap;
    const double sNear = std::min(nearDepth, overlap);
    const double sFar = std::min(farDepth, overlap);
    double bottom = ys[g] - sNear;
    double top = ys[g + 1] + sFar;
    const double floor = std::max(ys[g] - nearDepth, ys[g] - width);
    const double ceiling = std::min(ys[g + 1] + farDepth, ys[g + 1] + width);
    const double mid = (ys[g] + ys[g + 1]) / 2;

    // Along the bar's long edges the gap's edges may lie lower or higher than on its centre line.
    for (const double side : {c - sideLineFactor * width / 2, c + sideLineFactor * width / 2}) {
        const std::vector<double> r = crossings(outlines, side);
        const auto k = static_cast<std::size_t>(std::lower_bound(r.begin(), r.end(), mid) - r.begin());
        if (k % 2 == 1 && k < r.size()) {
            bottom = std::max(std::min(r[k - 1] - overlap, bottom), floor);
            top = std::min(std::max(top, r[k] + overlap), ceiling);
        }
    }

    return Reach{Candidate{c - width / 2, c + width / 2, bottom, top, ys[g + 1] - ys[g], true},
                 Point2{c, ys[g + 1] + sFar / 2}};
}

} // namespace

std::optional<Candidate> bridgeCandidate(const std::vector<std::vector<Point2>>& outlines, int hole,
                                         const std::vector<int>& holes, double width)
{
    std::optional<Reach> reach = reachUp(outlines, hole, width);
    if (!reach)
        return std::nullopt;
    for (const int other : holes) {
        if (other < 0 || static_cast<std::size_t>(other) >= outlines.size())
            continue;
        const std::vector<Point2>& islandOutline = outlines[static_cast<std::size_t>(other)];
        if (islandOutline.size() > 2 && contains(islandOutline, reach->farEnd)) {
            reach->candidate.outside = false;
            break;
        }
    }
    return reach->candidate;
}

namespace {

// A point mapped by mapIn(direction, …) back where it came from.
Point2 mapOut(Direction direction, Point2 point)
{
    switch (direction) {
    case Direction::up:
        return point;
    case Direction::down:
        return {point.x, -point.y};
    case Direction::right:
        return {point.y, point.x};
    case Direction::left:
        return {-point.y, point.x};
    }
    return point;
}

std::vector<Polyline> bridgesWithin(const std::vector<Polyline>& outlines, double width, int perHole,
                                    ClipperAdapter::SweepBudget* budget)
{
    PointLooks looking(budget);
    const double w = usableWidth(width);
    const std::vector<Polyline> closed = PathOps::closedOutlines(outlines);
    const std::vector<int> islands = holesWithin(closed, looking);
    if (islands.empty())
        return {};
    // Each island's search looks along three lines through every point in each of the four
    // directions: counted before the points are mapped, so that a search past the budget is
    // refused before it takes its memory.
    if (budget) {
        std::uint64_t points = 0;
        for (const Polyline& outline : closed)
            points += outline.points.size();
        budget->spend(std::uint64_t(islands.size()) * directions.size() * 3 * points / PointLooks::pointsPerWork);
    }
    std::array<std::vector<std::vector<Point2>>, 4> mapped;
    for (std::size_t d = 0; d < directions.size(); ++d)
        mapped[d] = mappedPoints(directions[d], closed);
    std::vector<bool> isIsland(closed.size(), false);
    for (const int island : islands)
        isIsland[static_cast<std::size_t>(island)] = true;
    Holders islandHolders(closed, isIsland);

    std::vector<Polyline> bars;
    for (const int island : islands) {
        looking.throwIfStopped();
        std::array<std::optional<Bridge>, 4> found;
        for (std::size_t d = 0; d < directions.size(); ++d) {
            std::optional<Reach> reach = reachUp(mapped[d], island, w);
            if (!reach)
                continue;
            // A far end inside an island ties the bar to that island, not to the material beyond.
            islandHolders.forEachHolder(mapOut(directions[d], reach->farEnd), looking,
                                        [&](std::size_t) { reach->candidate.outside = false; });
            found[d] = Bridge{barOut(directions[d], reach->candidate), reach->candidate.length, reach->candidate.outside};
        }
        const std::vector<Polyline> chosen = perHole <= 1 ? chooseOne(found) : choosePair(found);
        bars.insert(bars.end(), chosen.begin(), chosen.end());
    }
    return bars;
}

} // namespace

std::vector<Polyline> bridges(const std::vector<Polyline>& outlines, double width, int perHole)
{
    return bridgesWithin(outlines, width, perHole, nullptr);
}

std::vector<Polyline> bridges(const std::vector<Polyline>& outlines, double width, int perHole,
                              ClipperAdapter::SweepBudget& budget)
{
    return bridgesWithin(outlines, width, perHole, &budget);
}

} // namespace kc::Stencil

namespace kc::PathOps {

namespace {

std::vector<Polyline> stencilWithin(const std::vector<Polyline>& outlines, double width, int perHole, bool text,
                                    ClipperAdapter::SweepBudget* budget)
{
    // A drawing of closed outlines only (an import's) is read as it is, not copied.
    const bool allClosed = std::all_of(outlines.begin(), outlines.end(), isClosedOutline);
    std::vector<Polyline> someClosed;
    std::vector<Polyline> openLines;
    if (!allClosed) {
        for (const Polyline& polyline : outlines) {
            if (isClosedOutline(polyline))
                someClosed.push_back(polyline);
            else if (!polyline.closed && polyline.points.size() >= 2)
                openLines.push_back(polyline);
        }
    }
    const std::vector<Polyline>& closed = allClosed ? outlines : someClosed;
    if (closed.empty())
        return outlines;
    // The first sweep, over every closed outline, is refused before it copies a large drawing
    // when it surely passes the budget.
    if (budget)
        ClipperAdapter::checkSweepAhead(closed, *budget);
    // The bars lie within the outlines' own extent (a few millimetres beyond at most), so outlines
    // the clipper can take give bars it can take.
    if (!ClipperAdapter::fits(closed))
        return {};

    std::vector<Polyline> result;
    if (budget)
        result = text ? closedOutlines(weld(closed, *budget)) : subtract(closed, {}, *budget);
    else
        result = text ? closedOutlines(weld(closed)) : subtract(closed, {});
    int barsPerIsland = perHole;
    for (int round = 0; round < Stencil::rounds; ++round) {
        if (budget)
            budget->throwIfStopped();
        const std::vector<Polyline> bars =
            budget ? Stencil::bridges(result, width, barsPerIsland, *budget) : Stencil::bridges(result, width, barsPerIsland);
        if (bars.empty())
            break;
        result = Stencil::cutBars(result, bars, budget);
        barsPerIsland = 1;
    }
    result.insert(result.end(), openLines.begin(), openLines.end());
    return result;
}

} // namespace

std::vector<Polyline> stencil(const std::vector<Polyline>& outlines, double width, int perHole, bool text)
{
    return stencilWithin(outlines, width, perHole, text, nullptr);
}

std::vector<Polyline> stencil(const std::vector<Polyline>& outlines, double width, int perHole, bool text,
                              ClipperAdapter::SweepBudget& budget)
{
    return stencilWithin(outlines, width, perHole, text, &budget);
}

} // namespace kc::PathOps
