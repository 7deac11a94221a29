#include "LaserCore/document/VectorEdit.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <utility>

namespace kc::VectorEdit {

namespace {

constexpr double samePoint = 0.001; // mm: end points this close are joined into one node
constexpr double noLength = 1e-9;   // mm: shorter vectors have no direction
constexpr int curvePieces = 32;     // a curved segment is hit-tested as this many chords

double length(Point2 v)
{
    return std::hypot(v.x, v.y);
}

double dot(Point2 a, Point2 b)
{
    return a.x * b.x + a.y * b.y;
}

VectorPath* pathAt(Paths& paths, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= paths.size())
        return nullptr;
    return &paths[static_cast<std::size_t>(index)];
}

const VectorPath* pathAt(const Paths& paths, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= paths.size())
        return nullptr;
    return &paths[static_cast<std::size_t>(index)];
}

VectorNode* nodeAt(Paths& paths, NodeRef ref)
{
    VectorPath* path = pathAt(paths, ref.path);
    if (!path || ref.node < 0 || ref.node >= path->nodeCount())
        return nullptr;
    return &path->nodes[static_cast<std::size_t>(ref.node)];
}

// The path when it has the segment, else null.
VectorPath* pathWithSegment(Paths& paths, int path, int segment)
{
    VectorPath* found = pathAt(paths, path);
    if (!found || segment < 0 || segment >= found->segmentCount())
        return nullptr;
    return found;
}

VectorNode& nodeOf(VectorPath& path, int index)
{
    return path.nodes[static_cast<std::size_t>(index)];
}

// Once one handle of a smooth node is set, the other points exactly away from it and keeps its
// own length, so the curve stays smooth through the node.
void applySmoothRule(VectorNode& node, bool outJustSet)
{
    const std::optional<Point2>& set = outJustSet ? node.hOut : node.hIn;
    std::optional<Point2>& other = outJustSet ? node.hIn : node.hOut;
    if (!node.smooth || !set || !other)
        return;
    const Point2 direction = *set - node.p;
    const double setLength = length(direction);
    if (!(setLength > noLength))
        return;
    other = node.p - direction * (length(*other - node.p) / setLength);
}

void moveNode(VectorNode& node, Point2 offset)
{
    node.p = node.p + offset;
    if (node.hIn)
        *node.hIn = *node.hIn + offset;
    if (node.hOut)
        *node.hOut = *node.hOut + offset;
}

void makeCornerEnd(VectorNode& node, bool dropIn, bool dropOut)
{
    if (dropIn)
        node.hIn.reset();
    if (dropOut)
        node.hOut.reset();
    node.smooth = false;
}

VectorPath reversed(VectorPath path)
{
    std::reverse(path.nodes.begin(), path.nodes.end());
    for (VectorNode& node : path.nodes)
        std::swap(node.hIn, node.hOut);
    return path;
}

void curveStraightSegment(VectorPath& path, int segment)
{
    VectorNode& start = nodeOf(path, segment);
    VectorNode& end = nodeOf(path, path.next(segment));
    const Point2 chord = end.p - start.p;
    start.hOut = start.p + chord * (1.0 / 3);
    end.hIn = start.p + chord * (2.0 / 3);
}

std::vector<VectorNode> slice(const VectorPath& path, int first, int last)
{
    return {path.nodes.begin() + first, path.nodes.begin() + last + 1};
}

void joinEndsOfOnePath(VectorPath& path)
{
    if (path.nodeCount() >= 3 && distance(path.nodes.front().p, path.nodes.back().p) < samePoint) {
        path.nodes.front().hIn = path.nodes.back().hIn;
        path.nodes.pop_back();
    }
    path.closed = path.nodeCount() >= 3;
}

} // namespace

std::size_t SegmentHitHash::operator()(const SegmentHit& hit) const noexcept
{
    std::size_t seed = std::hash<int>{}(hit.path);
    auto combine = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    combine(std::hash<int>{}(hit.segment));
    combine(std::hash<double>{}(hit.t + 0.0)); // + 0.0 hashes −0 like 0, as == compares them
    combine(std::hash<double>{}(hit.distance + 0.0));
    return seed;
}

std::optional<SegmentHit> nearestSegment(const Paths& paths, Point2 probe)
{
    // A segment's chords lie within the box of its control points. A first pass takes the
    // nearest end point of any segment as a bound; only segments whose box comes within it are
    // measured chord by chord. Segments beyond the bound (by more than rounding) hold no chord as
    // near as the nearest, so the answer, ties included, is the full scan's.
    constexpr double rounding = 1e-9; // mm
    const auto boxDistance = [probe](const VectorPath::Segment& segment) {
        const auto [left, right] = segment.isLine ? std::minmax({segment.a.x, segment.d.x})
                                                  : std::minmax({segment.a.x, segment.b.x, segment.c.x, segment.d.x});
        const auto [bottom, top] = segment.isLine ? std::minmax({segment.a.y, segment.d.y})
                                                  : std::minmax({segment.a.y, segment.b.y, segment.c.y, segment.d.y});
        const double dx = std::max({left - probe.x, 0.0, probe.x - right});
        const double dy = std::max({bottom - probe.y, 0.0, probe.y - top});
        return std::hypot(dx, dy);
    };
    double bound = std::numeric_limits<double>::infinity();
    for (const VectorPath& path : paths) {
        for (int s = 0; s < path.segmentCount(); ++s) {
            const VectorPath::Segment segment = path.segment(s);
            bound = std::min({bound, distance(segment.a, probe), distance(segment.d, probe)});
        }
    }

    std::optional<SegmentHit> best;
    auto testPiece = [&](int pathIndex, int segmentIndex, Point2 v, Point2 w, int piece, int pieces) {
        const Point2 vw = w - v;
        const double lengthSquared = dot(vw, vw);
        const double u = lengthSquared > 0 ? std::clamp(dot(probe - v, vw) / lengthSquared, 0.0, 1.0) : 0.0;
        const double d = distance(v + vw * u, probe);
        if (!best || d < best->distance)
            best = SegmentHit{pathIndex, segmentIndex, (piece + u) / pieces, d};
    };
    for (std::size_t p = 0; p < paths.size(); ++p) {
        const VectorPath& path = paths[p];
        const int pathIndex = static_cast<int>(p);
        for (int s = 0; s < path.segmentCount(); ++s) {
            const VectorPath::Segment segment = path.segment(s);
            if (boxDistance(segment) > bound + rounding)
                continue;
            if (segment.isLine) {
                testPiece(pathIndex, s, segment.a, segment.d, 0, 1);
                continue;
            }
            Point2 v = segment.a;
            for (int k = 0; k < curvePieces; ++k) {
                const double t = static_cast<double>(k + 1) / curvePieces;
                const Point2 w = VectorMath::bezier(segment.a, segment.b, segment.c, segment.d, t);
                testPiece(pathIndex, s, v, w, k, curvePieces);
                v = w;
            }
        }
    }
    return best;
}

void move(Paths& paths, const NodeRefs& refs, double dx, double dy)
{
    for (const NodeRef& ref : refs) {
        if (VectorNode* node = nodeAt(paths, ref))
            moveNode(*node, {dx, dy});
    }
}

void moveHandle(Paths& paths, NodeRef ref, bool out, Point2 point)
{
    VectorNode* node = nodeAt(paths, ref);
    if (!node)
        return;
    (out ? node->hOut : node->hIn) = point;
    applySmoothRule(*node, out);
}

void bend(Paths& paths, int path, int segment, double t, Point2 target)
{
    VectorPath* found = pathWithSegment(paths, path, segment);
    if (!found)
        return;
    if (found->segment(segment).isLine)
        curveStraightSegment(*found, segment);
    const Point2 shift = target - found->point(segment, t);
    // The smallest change of the two inner control points that moves the point at s by the
    // shift; s stays away from the ends, where one weight vanishes and the other would explode.
    const double s = std::clamp(t, 0.05, 0.95);
    const double w1 = 3 * s * (1 - s) * (1 - s);
    const double w2 = 3 * s * s * (1 - s);
    const double n = w1 * w1 + w2 * w2;
    VectorNode& start = nodeOf(*found, segment);
    VectorNode& end = nodeOf(*found, found->next(segment));
    start.hOut = start.hOut.value_or(start.p) + shift * (w1 / n);
    end.hIn = end.hIn.value_or(end.p) + shift * (w2 / n);
    if (start.hIn)
        applySmoothRule(start, true);
    if (end.hOut)
        applySmoothRule(end, false);
}

std::optional<NodeRef> insert(Paths& paths, int path, int segment, double t)
{
    VectorPath* found = pathWithSegment(paths, path, segment);
    if (!found)
        return std::nullopt;
    const VectorPath::Segment s = found->segment(segment);
    VectorNode added;
    if (s.isLine) {
        added = VectorNode(VectorMath::lerp(s.a, s.d, t));
    } else {
        // de Casteljau: the two halves keep exactly the shape of the segment.
        const Point2 q0 = VectorMath::lerp(s.a, s.b, t);
        const Point2 q1 = VectorMath::lerp(s.b, s.c, t);
        const Point2 q2 = VectorMath::lerp(s.c, s.d, t);
        const Point2 r0 = VectorMath::lerp(q0, q1, t);
        const Point2 r1 = VectorMath::lerp(q1, q2, t);
        nodeOf(*found, segment).hOut = q0;
        nodeOf(*found, found->next(segment)).hIn = q2;
        added = VectorNode(VectorMath::lerp(r0, r1, t), r0, r1, true);
    }
    found->nodes.insert(found->nodes.begin() + segment + 1, added);
    return NodeRef(path, segment + 1);
}

void deleteNodes(Paths& paths, const NodeRefs& refs)
{
    // Highest path and node first, so each removal leaves the references still to go valid.
    for (auto it = refs.rbegin(); it != refs.rend(); ++it) {
        VectorPath* path = pathAt(paths, it->path);
        if (!path || it->node < 0 || it->node >= path->nodeCount())
            continue;
        path->nodes.erase(path->nodes.begin() + it->node);
    }
    // The clean-up runs whatever was removed: the outline that leaves is always a valid one.
    for (VectorPath& path : paths) {
        if (path.closed && path.nodeCount() < 3)
            path.closed = false;
    }
    std::erase_if(paths, [](const VectorPath& path) { return path.nodeCount() < 2; });
}

void deleteSegment(Paths& paths, int path, int segment)
{
    VectorPath* found = pathWithSegment(paths, path, segment);
    if (!found)
        return;
    const int last = found->nodeCount() - 1;
    if (found->closed) {
        const int j = found->next(segment);
        std::rotate(found->nodes.begin(), found->nodes.begin() + j, found->nodes.end());
        makeCornerEnd(found->nodes.front(), true, false);
        makeCornerEnd(found->nodes.back(), false, true);
        found->closed = false;
        return;
    }
    VectorPath first{slice(*found, 0, segment), false};
    VectorPath second{slice(*found, segment + 1, last), false};
    makeCornerEnd(first.nodes.back(), false, true);
    makeCornerEnd(second.nodes.front(), true, false);
    auto at = paths.erase(paths.begin() + path);
    // A piece of one node is no path; the first piece goes before the second.
    if (second.nodeCount() >= 2)
        at = paths.insert(at, std::move(second));
    if (first.nodeCount() >= 2)
        paths.insert(at, std::move(first));
}

void breakAt(Paths& paths, NodeRef ref)
{
    if (!nodeAt(paths, ref))
        return;
    VectorPath& path = paths[static_cast<std::size_t>(ref.path)];
    const int n = ref.node;
    const int last = path.nodeCount() - 1;
    if (path.closed) {
        std::rotate(path.nodes.begin(), path.nodes.begin() + n, path.nodes.end());
        const VectorNode start = path.nodes.front();
        path.nodes.push_back(start);
        makeCornerEnd(path.nodes.front(), true, false);
        makeCornerEnd(path.nodes.back(), false, true);
        path.closed = false;
        return;
    }
    if (n <= 0 || n >= last)
        return;
    VectorPath first{slice(path, 0, n), false};
    VectorPath second{slice(path, n, last), false};
    makeCornerEnd(first.nodes.back(), false, true);
    makeCornerEnd(second.nodes.front(), true, false);
    path = std::move(second);
    paths.insert(paths.begin() + ref.path, std::move(first));
}

void makeCorner(Paths& paths, const NodeRefs& refs)
{
    for (const NodeRef& ref : refs) {
        if (VectorNode* node = nodeAt(paths, ref))
            node->smooth = false;
    }
}

void makeSmooth(Paths& paths, const NodeRefs& refs)
{
    for (const NodeRef& ref : refs) {
        VectorNode* node = nodeAt(paths, ref);
        if (!node)
            continue;
        const VectorPath& path = paths[static_cast<std::size_t>(ref.path)];
        const int c = path.nodeCount();
        if (c < 2)
            continue;
        const int n = ref.node;
        const Point2 p = node->p;
        const bool hasPrevious = path.closed || n > 0;
        const bool hasNext = path.closed || n < c - 1;
        const Point2 previous = hasPrevious ? path.nodes[static_cast<std::size_t>((n - 1 + c) % c)].p : p;
        const Point2 next = hasNext ? path.nodes[static_cast<std::size_t>((n + 1) % c)].p : p;
        const Point2 chord = next - previous;
        const double chordLength = length(chord);
        if (!(chordLength > noLength))
            continue;
        const Point2 direction = chord * (1 / chordLength);
        node->hIn = hasPrevious ? std::optional(p - direction * (distance(previous, p) / 3)) : std::nullopt;
        node->hOut = hasNext ? std::optional(p + direction * (distance(next, p) / 3)) : std::nullopt;
        node->smooth = hasPrevious && hasNext;
    }
}

void makeLine(Paths& paths, int path, int segment)
{
    VectorPath* found = pathWithSegment(paths, path, segment);
    if (!found)
        return;
    makeCornerEnd(nodeOf(*found, segment), false, true);
    makeCornerEnd(nodeOf(*found, found->next(segment)), true, false);
}

void makeCurve(Paths& paths, int path, int segment)
{
    VectorPath* found = pathWithSegment(paths, path, segment);
    if (!found || !found->segment(segment).isLine)
        return;
    curveStraightSegment(*found, segment);
}

void alignToAngle(Paths& paths, int path, int segment)
{
    VectorPath* found = pathWithSegment(paths, path, segment);
    if (!found)
        return;
    const Point2 a = nodeOf(*found, segment).p;
    VectorNode& end = nodeOf(*found, found->next(segment));
    const Point2 chord = end.p - a;
    const double g = length(chord);
    if (!(g > noLength))
        return;
    const double degrees = std::atan2(chord.y, chord.x) * 180 / std::numbers::pi;
    const double angle = std::round(degrees / 45) * 45 * std::numbers::pi / 180;
    const Point2 target = a + Point2(std::cos(angle), std::sin(angle)) * g;
    moveNode(end, target - end.p);
}

bool isEnd(const Paths& paths, NodeRef ref)
{
    const VectorPath* path = pathAt(paths, ref.path);
    if (!path || path->closed || ref.node < 0 || ref.node >= path->nodeCount())
        return false;
    return ref.node == 0 || ref.node == path->nodeCount() - 1;
}

void join(Paths& paths, NodeRef first, NodeRef second)
{
    if (!isEnd(paths, first) || !isEnd(paths, second))
        return;
    if (first.path == second.path) {
        if (first.node != second.node)
            joinEndsOfOnePath(paths[static_cast<std::size_t>(first.path)]);
        return;
    }
    // The joined end of the first path comes last, that of the second path first.
    VectorPath head = paths[static_cast<std::size_t>(first.path)];
    VectorPath tail = paths[static_cast<std::size_t>(second.path)];
    if (first.node == 0)
        head = reversed(std::move(head));
    if (second.node == tail.nodeCount() - 1)
        tail = reversed(std::move(tail));
    auto tailStart = tail.nodes.begin();
    if (!head.nodes.empty() && !tail.nodes.empty()
        && distance(head.nodes.back().p, tail.nodes.front().p) < samePoint) {
        head.nodes.back().hOut = tail.nodes.front().hOut;
        ++tailStart;
    }
    head.nodes.insert(head.nodes.end(), tailStart, tail.nodes.end());
    head.closed = false;
    const auto [lower, higher] = std::minmax(first.path, second.path);
    paths[static_cast<std::size_t>(lower)] = std::move(head);
    paths.erase(paths.begin() + higher);
}

void close(Paths& paths, int path)
{
    const VectorPath* found = pathAt(paths, path);
    if (!found || found->closed || found->nodeCount() <= 2)
        return;
    join(paths, NodeRef(path, 0), NodeRef(path, found->nodeCount() - 1));
}

} // namespace kc::VectorEdit
