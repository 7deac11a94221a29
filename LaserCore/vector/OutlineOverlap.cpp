/*
 * Decides whether two sets of outlines touch, cross or contain one another, working on the points
 * themselves without a grid or tolerance. overlap first asks cross, which compares edges pair by
 * pair behind box tests that discard distant ones. Only when no edges meet does startsInside look
 * for containment, because then a single point of an outline tells on which side all of it lies.
 */
#include "LaserCore/vector/OutlineOverlap.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace kc::OutlineOverlap {

namespace {

// Starts inside out, with its minimum at plus and its maximum at minus infinity, so the first
// point added sets all four sides. A box that received no point meets nothing, not even another
// such box.
struct Box {
    double minX = std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();

    // Edges in common count, so boxes of no width or height, as level lines and lone points have,
    // still meet what they touch.
    bool meets(const Box& other) const
    {
        return minX <= other.maxX && other.minX <= maxX && minY <= other.maxY && other.minY <= maxY;
    }
};

bool finite(Point2 p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

Box boxOf(const Polyline& outline)
{
    Box box;
    for (const Point2& p : outline.points) {
        if (!finite(p))
            continue;
        box.minX = std::min(box.minX, p.x);
        box.minY = std::min(box.minY, p.y);
        box.maxX = std::max(box.maxX, p.x);
        box.maxY = std::max(box.maxY, p.y);
    }
    return box;
}

// The sign of the turn a → b → c: 1 anticlockwise, −1 clockwise, 0 in line.
int turn(Point2 a, Point2 b, Point2 c)
{
    const double cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    return (cross > 0) - (cross < 0);
}

// `p`, known to be in line with a and b, lies within their box.
bool within(Point2 a, Point2 b, Point2 p)
{
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y
        && p.y <= std::max(a.y, b.y);
}

// Two segments cross properly when each has its ends on opposite sides of the other. What remains
// is touching: an end in line with the other segment and within its box. For (0,0)–(4,0) and
// (2,0)–(2,3) the first test fails because abc is 0, but (2,0) lies within the first segment. An
// edge of no length is handled by the same tests.
bool segmentsMeet(Point2 a, Point2 b, Point2 c, Point2 d)
{
    const int abc = turn(a, b, c);
    const int abd = turn(a, b, d);
    const int cda = turn(c, d, a);
    const int cdb = turn(c, d, b);
    if (abc * abd < 0 && cda * cdb < 0)
        return true;
    return (abc == 0 && within(a, b, c)) || (abd == 0 && within(a, b, d)) || (cda == 0 && within(c, d, a))
        || (cdb == 0 && within(c, d, b));
}

struct Edge {
    Point2 from;
    Point2 to;
    Box box;
};

// The edges of the outline: a lone point is an edge of no length; a closed outline includes its
// closing edge. Points that are not finite are left out.
std::vector<Edge> edgesOf(const Polyline& outline)
{
    std::vector<Point2> points;
    points.reserve(outline.points.size());
    // Leaving out a point joins its two neighbours by a direct edge.
    std::copy_if(outline.points.begin(), outline.points.end(), std::back_inserter(points), finite);
    std::vector<Edge> edges;
    auto add = [&](Point2 p, Point2 q) {
        edges.push_back({p, q, {std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)}});
    };
    if (points.size() == 1)
        add(points[0], points[0]);
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        add(points[i], points[i + 1]);
    // With two points the closing edge would only repeat the first edge backwards.
    if (outline.closed && points.size() > 2)
        add(points.back(), points.front());
    return edges;
}

bool outlinesCross(const std::vector<Edge>& a, const std::vector<Edge>& b, const Box& boxOfB)
{
    for (const Edge& first : a) {
        // An edge that misses the whole outline b skips the scan of all its edges.
        if (!first.box.meets(boxOfB))
            continue;
        for (const Edge& second : b) {
            if (first.box.meets(second.box) && segmentsMeet(first.from, first.to, second.from, second.to))
                return true;
        }
    }
    return false;
}

// Some outline of `inner` starts inside a closed outline of `outer`. Called once no edges cross,
// when an outline lies wholly inside or wholly outside.
bool startsInside(const std::vector<Polyline>& inner, const std::vector<Polyline>& outer)
{
    for (const Polyline& closed : outer) {
        if (!closed.closed || closed.points.size() < 3)
            continue;
        const Box box = boxOf(closed);
        for (const Polyline& outline : inner) {
            const auto first = std::find_if(outline.points.begin(), outline.points.end(), finite);
            // The box test spares the winding number for points clearly outside. Each closed
            // outline is asked on its own, so a piece lying in the hole of a ring is still
            // reported: the ring's outer outline winds around it.
            if (first != outline.points.end() && box.meets(Box{first->x, first->y, first->x, first->y})
                && closed.windingNumber(*first) != 0)
                return true;
        }
    }
    return false;
}

} // namespace

bool cross(const std::vector<Polyline>& a, const std::vector<Polyline>& b)
{
    // Prepared once, as every outline of `a` is compared with them; both lists run in step with
    // `b`.
    std::vector<Box> boxesOfB;
    std::vector<std::vector<Edge>> edgesOfB;
    for (const Polyline& second : b) {
        boxesOfB.push_back(boxOf(second));
        edgesOfB.push_back(edgesOf(second));
    }
    for (const Polyline& first : a) {
        const Box firstBox = boxOf(first);
        const std::vector<Edge> edgesOfFirst = edgesOf(first);
        for (std::size_t k = 0; k < b.size(); ++k) {
            if (firstBox.meets(boxesOfB[k]) && outlinesCross(edgesOfFirst, edgesOfB[k], boxesOfB[k]))
                return true;
        }
    }
    return false;
}

bool overlap(const std::vector<Polyline>& a, const std::vector<Polyline>& b)
{
    // The order matters: startsInside looks at one point per outline, which is conclusive only
    // after cross has found no meeting edges. It is asked both ways because either set may contain
    // the other.
    return cross(a, b) || startsInside(a, b) || startsInside(b, a);
}

} // namespace kc::OutlineOverlap
