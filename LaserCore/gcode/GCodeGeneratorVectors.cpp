// Item outlines on the bed, their cutting order and the vector pass that follows them.
#include "LaserCore/gcode/GCodeGenerator.h"

#include "LaserCore/base/UserError.h"
#include "LaserCore/document/Shapes.h"
#include "LaserCore/document/TextOutlines.h"
#include "LaserCore/gcode/BedOutlines.h"
#include "LaserCore/gcode/GenerationError.h"
#include "LaserCore/geometry/BoxTree.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kc {

namespace {

std::vector<Polyline> shapeOutlines(const JobItem& item, const ShapeContent& shape)
{
    if (item.cornerRadius)
        return {Shapes::roundedRectangle(item.frame(), *item.cornerRadius)};
    return Shapes::place(shape.paths, item.frame());
}

// Straight and curved text is laid at size 100 (text on a path at the path's own font size),
// then stretched into the frame: the frame alone gives the text its size on the bed.
std::vector<Polyline> textOutlines(const JobItem& item, const TextContent& text)
{
    // Placed where they lie, as Shapes::place() would: a long text's outlines take gigabytes.
    std::vector<Polyline> outlines = Shapes::styledText(text.text, text.fontName, 100, item.textStyle);
    const std::optional<Shapes::Placement> placement = Shapes::placement(outlines, item.frame());
    if (!placement)
        return {};
    for (Polyline& outline : outlines) {
        for (Point2& point : outline.points)
            point = (*placement)(point);
    }
    return outlines;
}

// A picture's outline is its frame, from the (x, y) corner anticlockwise.
std::vector<Polyline> pictureOutline(const JobItem& item)
{
    const std::vector<Polyline> unitSquare{Polyline{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true}};
    return Shapes::place(unitSquare, item.frame());
}

// The item-local outlines of each kind of content, before rotation and flips.
std::vector<Polyline> localOutlines(const JobItem& item)
{
    if (const auto* shape = std::get_if<ShapeContent>(&item.content))
        return shapeOutlines(item, *shape);
    if (const auto* text = std::get_if<TextContent>(&item.content))
        return textOutlines(item, *text);
    return pictureOutline(item);
}

// ---- Cut order ----

using Box = BoxTree::Box;

// The box of an outline with at least one point.
template <typename Outlines>
Box boxOf(const Outlines& outlines, std::size_t outline)
{
    const Point2 first = outlines.point(outline, 0);
    Box box{first.x, first.y, first.x, first.y};
    const std::size_t count = outlines.pointCount(outline);
    for (std::size_t k = 0; k < count; ++k) {
        const Point2 p = outlines.point(outline, k);
        box.minX = std::min(box.minX, p.x);
        box.maxX = std::max(box.maxX, p.x);
        box.minY = std::min(box.minY, p.y);
        box.maxY = std::max(box.maxY, p.y);
    }
    return box;
}

// Polyline::windingNumber() of an outline read point by point.
template <typename Outlines>
int windingNumber(const Outlines& outlines, std::size_t outline, Point2 point)
{
    const std::size_t count = outlines.pointCount(outline);
    if (count == 0)
        return 0;
    int winding = 0;
    Point2 a = outlines.point(outline, count - 1);
    for (std::size_t k = 0; k < count; ++k) {
        const Point2 b = outlines.point(outline, k);
        winding += Polyline::crossing(a, b, point);
        a = b;
    }
    return winding;
}

// Whether two outlines have the same points on the bed.
template <typename Outlines>
bool samePoints(const Outlines& outlines, std::size_t a, std::size_t b)
{
    const std::size_t count = outlines.pointCount(a);
    if (outlines.pointCount(b) != count)
        return false;
    for (std::size_t k = 0; k < count; ++k) {
        if (!(outlines.point(a, k) == outlines.point(b, k)))
            return false;
    }
    return true;
}

template <typename Outlines>
bool isContainer(const Outlines& outlines, std::size_t outline)
{
    return outlines.closed(outline) && outlines.pointCount(outline) > 2;
}

// The positions in `kept` of the containers (closed outlines of more than two points), which go
// into a tree of boxes so that a point is tested only against the containers around it.
template <typename Outlines>
std::vector<std::uint32_t> containersOf(const Outlines& outlines, const std::vector<std::uint32_t>& kept)
{
    std::vector<std::uint32_t> containers;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (isContainer(outlines, kept[i]))
            containers.push_back(static_cast<std::uint32_t>(i));
    }
    return containers;
}

// The number of containers other than kept outline `index` around its first point; an exact
// copy of a closed outline does not count as its container.
template <typename Outlines>
int depthOf(std::size_t index, const Outlines& outlines, const std::vector<std::uint32_t>& kept,
            const BoxTree& containers)
{
    const std::uint32_t outline = kept[index];
    const Point2 p = outlines.point(outline, 0);
    int depth = 0;
    containers.forEachNear(p, [&](std::uint32_t other) {
        if (other == index)
            return;
        const std::uint32_t container = kept[other];
        if (outlines.closed(outline) && samePoints(outlines, container, outline))
            return;
        if (windingNumber(outlines, container, p) != 0)
            ++depth;
    });
    return depth;
}

// The starts of one level's outlines in a k-d tree whose nodes count the starts still in them,
// so that the start nearest to the cursor is found by looking only into nodes that can hold a
// nearer one, and taken starts are skipped without rebuilding: ordering stays near n log n
// however the starts lie.
class StartTree {
public:
    struct Candidate {
        Point2 start;
        std::uint32_t index; // position in the kept outlines; the lower one wins a tie
    };

    explicit StartTree(std::vector<Candidate> candidates) : candidates_(std::move(candidates))
    {
        std::vector<std::uint32_t> placed;
        for (std::uint32_t slot = 0; slot < candidates_.size(); ++slot) {
            const Point2 p = candidates_[slot].start;
            if (std::isfinite(p.x) && std::isfinite(p.y))
                placed.push_back(slot);
            else
                far_.push_back(slot); // distance not a number: taken last, in order
        }
        placed_ = placed.size();
        if (placed.empty())
            return;
        order_ = std::move(placed);
        leafOf_.assign(candidates_.size(), 0);
        taken_.assign(candidates_.size(), false);
        nodes_.reserve(2 * order_.size() / leafSize + 2);
        build();
    }

    bool empty() const { return placed_ == 0 && nextFar_ == far_.size(); }

    // The candidate whose start is nearest to `cursor` (on equal distances the earliest), taken
    // out of the tree. Only called when not empty.
    const Candidate& takeNearest(Point2 cursor)
    {
        if (placed_ == 0)
            return candidates_[far_[nextFar_++]];
        if (!std::isfinite(cursor.x) || !std::isfinite(cursor.y))
            return takeEarliest();
        best_ = noSlot;
        bestDistance_ = std::numeric_limits<double>::infinity();
        search(0, cursor);
        return take(best_);
    }

private:
    static constexpr std::uint32_t leafSize = 8;
    static constexpr std::uint32_t noSlot = 0xffffffffu;

    struct Node {
        Box box;              // around the node's starts (taken ones included)
        std::uint32_t begin, end;
        std::uint32_t first;  // children at first and first + 1; noSlot for a leaf
        std::uint32_t parent; // noSlot for the root
        std::uint32_t left;   // starts not yet taken
        std::uint32_t earliest; // the lowest slot not yet taken; noSlot when none
    };

    void build()
    {
        nodes_.push_back({});
        nodes_[0].parent = noSlot;
        struct Work {
            std::uint32_t node, begin, end;
        };
        std::vector<Work> work{{0, 0, static_cast<std::uint32_t>(order_.size())}};
        while (!work.empty()) {
            const Work w = work.back();
            work.pop_back();
            const Point2 p0 = candidates_[order_[w.begin]].start;
            Box box{p0.x, p0.y, p0.x, p0.y};
            std::uint32_t earliest = noSlot;
            for (std::uint32_t k = w.begin; k < w.end; ++k) {
                const Point2 p = candidates_[order_[k]].start;
                box.minX = std::min(box.minX, p.x);
                box.minY = std::min(box.minY, p.y);
                box.maxX = std::max(box.maxX, p.x);
                box.maxY = std::max(box.maxY, p.y);
                earliest = std::min(earliest, order_[k]);
            }
            Node& node = nodes_[w.node];
            node.box = box;
            node.begin = w.begin;
            node.end = w.end;
            node.first = noSlot;
            node.left = w.end - w.begin;
            node.earliest = earliest;
            if (w.end - w.begin <= leafSize) {
                for (std::uint32_t k = w.begin; k < w.end; ++k)
                    leafOf_[order_[k]] = w.node;
                continue;
            }
            const bool alongX = box.maxX - box.minX >= box.maxY - box.minY;
            const std::uint32_t middle = w.begin + (w.end - w.begin) / 2;
            std::nth_element(order_.begin() + w.begin, order_.begin() + middle, order_.begin() + w.end,
                             [&](std::uint32_t a, std::uint32_t b) {
                                 const Point2 p = candidates_[a].start;
                                 const Point2 q = candidates_[b].start;
                                 return alongX ? p.x < q.x : p.y < q.y;
                             });
            const auto first = static_cast<std::uint32_t>(nodes_.size());
            nodes_[w.node].first = first;
            nodes_.push_back({});
            nodes_.push_back({});
            nodes_[first].parent = w.node;
            nodes_[first + 1].parent = w.node;
            work.push_back({first, w.begin, middle});
            work.push_back({first + 1, middle, w.end});
        }
    }

    // The squared distance from the cursor to the node's box, worked out with the same roundings
    // as a start's distance, so that it is never more than the distance of a start inside.
    static double reach(const Box& box, Point2 cursor)
    {
        const double dx = std::max({box.minX - cursor.x, cursor.x - box.maxX, 0.0});
        const double dy = std::max({box.minY - cursor.y, cursor.y - box.maxY, 0.0});
        return dx * dx + dy * dy;
    }

    void search(std::uint32_t at, Point2 cursor)
    {
        const Node& node = nodes_[at];
        if (node.left == 0)
            return;
        if (node.first == noSlot) {
            for (std::uint32_t k = node.begin; k < node.end; ++k) {
                const std::uint32_t slot = order_[k];
                if (taken_[slot])
                    continue;
                const Candidate& candidate = candidates_[slot];
                const double dx = candidate.start.x - cursor.x;
                const double dy = candidate.start.y - cursor.y;
                const double d = dx * dx + dy * dy;
                if (best_ == noSlot || d < bestDistance_
                    || (d == bestDistance_ && candidate.index < candidates_[best_].index)) {
                    best_ = slot;
                    bestDistance_ = d;
                }
            }
            return;
        }
        // The nearer child first; a node farther than the best so far cannot hold a nearer start,
        // and one exactly as far is still looked into for an earlier outline.
        std::uint32_t near = node.first;
        std::uint32_t far = node.first + 1;
        double nearReach = reach(nodes_[near].box, cursor);
        double farReach = reach(nodes_[far].box, cursor);
        if (farReach < nearReach) {
            std::swap(near, far);
            std::swap(nearReach, farReach);
        }
        if (best_ == noSlot || nearReach <= bestDistance_)
            search(near, cursor);
        if (best_ == noSlot || farReach <= bestDistance_)
            search(far, cursor);
    }

    // With a cursor that is not a number every distance is unknown: the earliest outline goes.
    const Candidate& takeEarliest()
    {
        const std::uint32_t slot = nodes_[0].earliest;
        if (nextFar_ < far_.size() && candidates_[far_[nextFar_]].index < candidates_[slot].index)
            return candidates_[far_[nextFar_++]];
        return take(slot);
    }

    const Candidate& take(std::uint32_t slot)
    {
        taken_[slot] = true;
        --placed_;
        std::uint32_t at = leafOf_[slot];
        Node& leaf = nodes_[at];
        --leaf.left;
        leaf.earliest = noSlot;
        for (std::uint32_t k = leaf.begin; k < leaf.end; ++k) {
            if (!taken_[order_[k]])
                leaf.earliest = std::min(leaf.earliest, order_[k]);
        }
        for (at = leaf.parent; at != noSlot; at = nodes_[at].parent) {
            Node& node = nodes_[at];
            --node.left;
            node.earliest = std::min(nodes_[node.first].earliest, nodes_[node.first + 1].earliest);
        }
        return candidates_[slot];
    }

    std::vector<Candidate> candidates_;
    std::vector<std::uint32_t> far_; // slots of starts that are not finite, in order
    std::size_t nextFar_ = 0;
    std::size_t placed_ = 0;         // starts still in the tree
    std::vector<std::uint32_t> order_;  // slots of finite starts, grouped by node
    std::vector<std::uint32_t> leafOf_; // the leaf holding each slot
    std::vector<bool> taken_;
    std::vector<Node> nodes_;           // nodes_[0] is the root
    std::uint32_t best_ = noSlot;
    double bestDistance_ = 0;
};

// The positions in `outlines` of those with at least one point, in cut order: deepest level of
// containment first, and within a level nearest start first.
template <typename Outlines>
std::vector<std::uint32_t> cutSequence(const Outlines& outlines)
{
    std::vector<std::uint32_t> kept;
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        if (outlines.pointCount(i) > 0)
            kept.push_back(static_cast<std::uint32_t>(i));
    }
    std::vector<Box> boxes;
    boxes.reserve(kept.size());
    for (const std::uint32_t outline : kept)
        boxes.push_back(boxOf(outlines, outline));
    const BoxTree containers(boxes, containersOf(outlines, kept));

    // Outlines grouped by depth, deepest first, each group in its kept order.
    std::vector<std::pair<int, std::uint32_t>> byDepth;
    byDepth.reserve(kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i)
        byDepth.emplace_back(depthOf(i, outlines, kept, containers), static_cast<std::uint32_t>(i));
    std::stable_sort(byDepth.begin(), byDepth.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

    std::vector<std::uint32_t> result;
    result.reserve(kept.size());
    std::vector<StartTree::Candidate> candidates;
    Point2 cursor{0, 0};
    for (std::size_t levelStart = 0; levelStart < byDepth.size();) {
        std::size_t levelEnd = levelStart;
        candidates.clear();
        while (levelEnd < byDepth.size() && byDepth[levelEnd].first == byDepth[levelStart].first) {
            const std::uint32_t index = byDepth[levelEnd].second;
            candidates.push_back({outlines.point(kept[index], 0), index});
            ++levelEnd;
        }
        // Nearest start first; on equal distances the earlier outline.
        StartTree starts(std::move(candidates));
        candidates = {};
        while (!starts.empty()) {
            const std::uint32_t chosen = kept[starts.takeNearest(cursor).index];
            result.push_back(chosen);
            cursor = outlines.closed(chosen) ? outlines.point(chosen, 0)
                                             : outlines.point(chosen, outlines.pointCount(chosen) - 1);
        }
        levelStart = levelEnd;
    }
    return result;
}

// Travels to each outline in cut order and follows it, each point put on the bed as it is written.
template <typename Outlines>
void followInCutOrder(const Outlines& outlines, int s, double feed, GCodeEmitter& emitter)
{
    for (const std::uint32_t outline : cutSequence(outlines)) {
        const Point2 first = outlines.point(outline, 0);
        emitter.travel(first);
        const std::size_t count = outlines.pointCount(outline);
        for (std::size_t k = 1; k < count; ++k)
            emitter.cut(outlines.point(outline, k), s, feed);
        if (outlines.closed(outline))
            emitter.cut(first, s, feed);
    }
}

// The paths an item's outlines are read from in place: a shape's own, unless its corners are
// rounded (its outline is then made anew); null for other content.
const std::vector<Polyline>* pathsReadInPlace(const JobItem& item)
{
    const auto* shape = std::get_if<ShapeContent>(&item.content);
    return shape == nullptr || item.cornerRadius ? nullptr : &shape->paths.list();
}

} // namespace

std::optional<BedOutlines<ItemToBed>> shapeOnBed(const JobItem& item)
{
    const std::vector<Polyline>* paths = pathsReadInPlace(item);
    if (paths == nullptr)
        return std::nullopt;
    // Paths without a single point have no placement, and none of their points is ever read.
    const Shapes::Placement placement = Shapes::placement(*paths, item.frame()).value_or(Shapes::Placement{});
    return BedOutlines<ItemToBed>(*paths, ItemToBed(item, placement));
}

std::vector<Polyline> GCodeGenerator::paths(const JobItem& item)
{
    std::vector<Polyline> outlines = localOutlines(item);
    if (!item.isTransformed())
        return outlines;
    for (Polyline& outline : outlines) {
        for (Point2& point : outline.points)
            point = item.transform(point);
    }
    return outlines;
}

std::vector<Polyline> GCodeGenerator::paths(const JobItem& item, const std::stop_token& stop)
{
    const auto* shape = std::get_if<ShapeContent>(&item.content);
    if (shape == nullptr || item.cornerRadius)
        return paths(item);
    // As paths(item) does it, one outline at a time.
    const std::vector<Polyline>& own = shape->paths.list();
    const std::optional<Shapes::Placement> placement = Shapes::placement(own, item.frame());
    if (!placement)
        return {};
    constexpr std::size_t pointsPerLook = 65536;
    const bool transformed = item.isTransformed();
    std::vector<Polyline> outlines;
    outlines.reserve(own.size());
    std::size_t sinceLook = 0;
    for (const Polyline& outline : own) {
        sinceLook += outline.points.size() + 1;
        if (sinceLook >= pointsPerLook) {
            sinceLook = 0;
            if (stop.stop_requested())
                throw Cancelled();
        }
        Polyline placed;
        placed.closed = outline.closed;
        placed.points.reserve(outline.points.size());
        for (const Point2 point : outline.points)
            placed.points.push_back(transformed ? item.transform((*placement)(point)) : (*placement)(point));
        outlines.push_back(std::move(placed));
    }
    return outlines;
}

std::vector<Polyline> GCodeGenerator::cutOrder(const std::vector<Polyline>& outlines)
{
    std::vector<Polyline> result;
    const std::vector<std::uint32_t> sequence = cutSequence(BedOutlines(outlines, AsGiven{}));
    result.reserve(sequence.size());
    for (const std::uint32_t outline : sequence)
        result.push_back(outlines[outline]);
    return result;
}

std::vector<Polyline> GCodeGenerator::thinned(const std::vector<Polyline>& outlines, double spacing)
{
    std::vector<Polyline> result;
    result.reserve(outlines.size());
    for (const Polyline& outline : outlines) {
        if (outline.points.size() < 3) {
            result.push_back(outline);
            continue;
        }
        std::vector<Point2> kept{outline.points.front()};
        for (std::size_t i = 1; i < outline.points.size(); ++i) {
            if (distance(kept.back(), outline.points[i]) >= spacing)
                kept.push_back(outline.points[i]);
        }
        if (outline.closed) {
            result.push_back(kept.size() <= 2 ? outline : Polyline{std::move(kept), true});
            continue;
        }
        const Point2 last = outline.points.back();
        if (!(kept.back() == last)) {
            if (kept.size() == 1)
                kept.push_back(last);
            else
                kept.back() = last;
        }
        result.push_back(Polyline{std::move(kept), false});
    }
    return result;
}

void GCodeGenerator::vectorPass(const std::vector<Polyline>& outlines, int s, double feed, GCodeEmitter& emitter)
{
    followInCutOrder(BedOutlines(outlines, AsGiven{}), s, feed, emitter);
}

void GCodeGenerator::reserveOutlines(const Layer& layer, const std::vector<const JobItem*>& items,
                                     GCodeEmitter& emitter) const
{
    if (layer.mode == LayerMode::fill)
        return;
    // A travel to each outline, a cut to each further point and one back to the start of a
    // closed outline, with room for the power and feed words a pass adds to its first cut.
    constexpr std::size_t passWords = 32;
    std::size_t lines = 0;
    std::size_t words = 0;
    for (const JobItem* item : items) {
        const std::vector<Polyline>* paths = pathsReadInPlace(*item);
        if (paths == nullptr)
            continue;
        for (const Polyline& outline : *paths)
            lines += outline.points.size() + (outline.closed && !outline.points.empty() ? 1 : 0);
        words += passWords;
    }
    if (lines == 0)
        return;
    // The longest move line on this bed: "G1", then " X" and " Y" each followed by a sign, the
    // whole millimetres (a point may lie a little past the edge) and three decimals, and the
    // line feed. Room left unused is never touched, so it costs address space only.
    const double extent = std::max(profile.workWidth, profile.workHeight) + 1;
    const std::size_t wholeDigits =
        extent >= 10 && extent < 1e12 ? static_cast<std::size_t>(std::log10(extent)) + 1 : extent < 10 ? 1 : 12;
    const std::size_t lineBytes = 2 + 2 * (2 + 1 + wholeDigits + 4) + 1;
    const auto passes = static_cast<std::size_t>(std::max(layer.passes, 1));
    emitter.reserve(emitter.lines().size() + passes * lines,
                    emitter.lines().byteCount() + passes * (lines * lineBytes + words));
}

void GCodeGenerator::writeOutlines(const JobItem& item, int s, double feed, GCodeEmitter& emitter) const
{
    if (const std::optional<BedOutlines<ItemToBed>> outlines = shapeOnBed(item)) {
        if (!reachable(*outlines))
            throw GenerationError(JobProblem::unreachablePoints(item.name));
        followInCutOrder(*outlines, s, feed, emitter);
        return;
    }
    vectorPass(checkedPaths(item), s, feed, emitter);
}

} // namespace kc
