#include "LaserCore/document/VectorFit.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <span>
#include <unordered_set>

namespace kc::VectorFit {

namespace {

using Points = std::span<const Point2>;

constexpr double samePoint = 1e-6;   // mm: closer points are one point
constexpr double cornerTurn = 30;    // degrees of turn above which a point is a corner
constexpr double longFactor = 4;     // a segment this many times the median is a straight run
constexpr double improvableFactor = 16; // errors up to this many tolerances are worth Newton passes
constexpr int improvementPasses = 3;
constexpr int maximumDepth = 25;

double dot(Point2 a, Point2 b)
{
    return a.x * b.x + a.y * b.y;
}

double length(Point2 v)
{
    return std::hypot(v.x, v.y);
}

// Never divides by less than 1e-12, so a zero vector stays zero instead of becoming NaN.
Point2 unit(Point2 v)
{
    return v * (1 / std::max(length(v), 1e-12));
}

double directionDegrees(Point2 from, Point2 to)
{
    return std::atan2(to.y - from.y, to.x - from.x) * 180 / std::numbers::pi;
}

double distanceToSegment(Point2 q, Point2 a, Point2 b)
{
    const Point2 ab = b - a;
    const double lengthSquared = dot(ab, ab);
    const double u = lengthSquared > 0 ? std::clamp(dot(q - a, ab) / lengthSquared, 0.0, 1.0) : 0.0;
    return distance(a + ab * u, q);
}

struct Cubic {
    Point2 p0, p1, p2, p3;

    Point2 at(double t) const { return VectorMath::bezier(p0, p1, p2, p3, t); }

    Point2 derivative(double t) const
    {
        const double u = 1 - t;
        return (p1 - p0) * (3 * u * u) + (p2 - p1) * (6 * u * t) + (p3 - p2) * (3 * t * t);
    }

    Point2 secondDerivative(double t) const
    {
        return (p2 - p1 * 2 + p0) * (6 * (1 - t)) + (p3 - p2 * 2 + p1) * (6 * t);
    }
};

// Appends an accepted cubic to a run of nodes; smooth flags are settled once the whole outline
// is fitted.
void append(std::vector<VectorNode>& run, const Cubic& cubic)
{
    if (run.empty())
        run.emplace_back(cubic.p0);
    run.back().hOut = cubic.p1;
    run.emplace_back(cubic.p3, cubic.p2, std::nullopt);
}

std::vector<double> chordParameters(Points q)
{
    std::vector<double> u(q.size(), 0.0);
    for (std::size_t i = 1; i < q.size(); ++i)
        u[i] = u[i - 1] + distance(q[i - 1], q[i]);
    const double total = std::max(u.back(), 1e-12);
    for (double& value : u)
        value /= total;
    return u;
}

// The handle lengths along the fixed end tangents that best fit the points at their parameters.
Cubic leastSquaresCubic(Points q, const std::vector<double>& u, Point2 ts, Point2 te)
{
    const Point2 first = q.front();
    const Point2 last = q.back();
    double c00 = 0, c01 = 0, c11 = 0, x0 = 0, x1 = 0;
    for (std::size_t i = 0; i < q.size(); ++i) {
        const double t = u[i], s = 1 - t;
        const double b0 = s * s * s, b1 = 3 * t * s * s, b2 = 3 * t * t * s, b3 = t * t * t;
        const Point2 a1 = ts * b1;
        const Point2 a2 = te * b2;
        const Point2 d = q[i] - first * (b0 + b1) - last * (b2 + b3);
        c00 += dot(a1, a1);
        c01 += dot(a1, a2);
        c11 += dot(a2, a2);
        x0 += dot(a1, d);
        x1 += dot(a2, d);
    }
    const double chord = distance(first, last);
    double alpha1 = chord / 3;
    double alpha2 = chord / 3;
    const double det = c00 * c11 - c01 * c01;
    if (std::abs(det) > 1e-12) {
        alpha1 = (c11 * x0 - c01 * x1) / det;
        alpha2 = (c00 * x1 - c01 * x0) / det;
        // A handle that points backwards (or vanishes) makes a loop; a third of the chord is safe.
        if (alpha1 < 1e-6 * chord || alpha2 < 1e-6 * chord)
            alpha1 = alpha2 = chord / 3;
    }
    return {first, first + ts * alpha1, last + te * alpha2, last};
}

struct FitError {
    double largest = 0;
    std::size_t splitIndex = 0;
};

FitError measure(Points q, const std::vector<double>& u, const Cubic& cubic)
{
    FitError error;
    for (std::size_t i = 0; i < q.size(); ++i) {
        const double d = distance(q[i], cubic.at(u[i]));
        if (d > error.largest) {
            error.largest = d;
            error.splitIndex = i;
        }
    }
    return error;
}

// One Newton–Raphson step of every parameter towards the nearest point of the cubic.
void reparameterise(Points q, std::vector<double>& u, const Cubic& cubic)
{
    for (std::size_t i = 0; i < q.size(); ++i) {
        const Point2 offset = cubic.at(u[i]) - q[i];
        const Point2 d1 = cubic.derivative(u[i]);
        const double denominator = dot(d1, d1) + dot(cubic.secondDerivative(u[i]), offset);
        if (std::abs(denominator) < 1e-12)
            continue;
        u[i] = std::clamp(u[i] - dot(d1, offset) / denominator, 0.0, 1.0);
    }
}

// Schneider's scheme: one least-squares cubic, improved or split in two until it fits.
void fitRecursive(Points q, Point2 ts, Point2 te, int depth, double tolerance, std::vector<VectorNode>& run)
{
    if (q.size() < 2)
        return;
    if (q.size() == 2) {
        const double third = distance(q[0], q[1]) / 3;
        append(run, {q[0], q[0] + ts * third, q[1] + te * third, q[1]});
        return;
    }
    std::vector<double> u = chordParameters(q);
    Cubic cubic = leastSquaresCubic(q, u, ts, te);
    FitError error = measure(q, u, cubic);
    if (error.largest <= tolerance) {
        append(run, cubic);
        return;
    }
    if (error.largest <= improvableFactor * tolerance) {
        for (int pass = 0; pass < improvementPasses; ++pass) {
            reparameterise(q, u, cubic);
            cubic = leastSquaresCubic(q, u, ts, te);
            error = measure(q, u, cubic);
            if (error.largest <= tolerance) {
                append(run, cubic);
                return;
            }
        }
    }
    if (depth >= maximumDepth) {
        append(run, cubic);
        return;
    }
    const std::size_t n = q.size();
    const std::size_t k = std::max<std::size_t>(1, std::min(error.splitIndex, n - 2));
    const Point2 centre = unit(q[std::min(k + 1, n - 1)] - q[k - 1]);
    fitRecursive(q.subspan(0, k + 1), ts, centre * -1, depth + 1, tolerance, run);
    fitRecursive(q.subspan(k), centre, te, depth + 1, tolerance, run);
}

// One piece between two break points: straight when every point lies near its chord, else
// cubics. A missing tangent follows the piece's own first or last segment.
std::vector<VectorNode> fitPiece(Points q, std::optional<Point2> startTangent, std::optional<Point2> endTangent,
                                 double tolerance)
{
    std::vector<VectorNode> run;
    const std::size_t n = q.size();
    if (n < 3) {
        for (const Point2& point : q)
            run.emplace_back(point);
        return run;
    }
    const bool straight = std::all_of(q.begin(), q.end(), [&](Point2 point) {
        return distanceToSegment(point, q.front(), q.back()) <= tolerance;
    });
    if (straight) {
        run.emplace_back(q.front());
        run.emplace_back(q.back());
        return run;
    }
    const Point2 ts = startTangent ? *startTangent : unit(q[1] - q[0]);
    const Point2 te = endTangent ? *endTangent * -1 : unit(q[n - 2] - q[n - 1]);
    fitRecursive(q, ts, te, 0, tolerance, run);
    return run;
}

std::vector<Point2> cleanedPoints(const Polyline& polyline)
{
    std::vector<Point2> kept;
    kept.reserve(polyline.points.size());
    for (const Point2& point : polyline.points) {
        if (kept.empty() || distance(kept.back(), point) > samePoint)
            kept.push_back(point);
    }
    if (polyline.closed && kept.size() >= 2 && !(distance(kept.back(), kept.front()) > samePoint))
        kept.pop_back();
    return kept;
}

// Everything the fit of one outline needs to know about its cleaned points.
class Outline {
public:
    Outline(std::vector<Point2> points, bool isClosed)
        : g(std::move(points)), closed(isClosed), c(static_cast<int>(g.size())),
          corner(g.size(), false), longFrom(g.size(), false)
    {
        findCorners();
        findLongSegments();
        findBreaks();
    }

    VectorPath fit(double tolerance) const
    {
        std::vector<VectorNode> nodes;
        for (std::size_t k = 0; k + 1 < breaks.size(); ++k)
            appendPiece(nodes, breaks[k], breaks[k + 1], tolerance);
        if (closed)
            appendPiece(nodes, breaks.back(), breaks.front() + c, tolerance);
        if (closed && nodes.size() > 1) {
            // The last node stands on the first one's point: one node with both handles.
            const std::optional<Point2> incoming = nodes.back().hIn;
            nodes.pop_back();
            nodes.front().hIn = incoming;
        }
        std::unordered_set<Point2> cornerPoints;
        for (int i = 0; i < c; ++i) {
            if (corner[static_cast<std::size_t>(i)])
                cornerPoints.insert(at(i));
        }
        for (VectorNode& node : nodes)
            node.smooth = node.hIn && node.hOut && !cornerPoints.contains(node.p);
        return VectorPath{std::move(nodes), closed};
    }

private:
    const Point2& at(int index) const { return g[static_cast<std::size_t>(((index % c) + c) % c)]; }

    void findCorners()
    {
        for (int i = 0; i < c; ++i) {
            if (!closed && (i == 0 || i == c - 1))
                continue;
            double turn = std::abs(directionDegrees(at(i - 1), at(i)) - directionDegrees(at(i), at(i + 1)));
            if (turn > 180)
                turn = 360 - turn;
            corner[static_cast<std::size_t>(i)] = turn > cornerTurn;
        }
    }

    void findLongSegments()
    {
        if (c < 8)
            return;
        const int segments = closed ? c : c - 1;
        std::vector<double> lengths;
        lengths.reserve(static_cast<std::size_t>(segments));
        for (int v = 0; v < segments; ++v)
            lengths.push_back(distance(at(v), at(v + 1)));
        std::vector<double> sorted = lengths;
        std::sort(sorted.begin(), sorted.end());
        const double median = sorted[sorted.size() / 2];
        for (int v = 0; v < segments; ++v)
            longFrom[static_cast<std::size_t>(v)] = lengths[static_cast<std::size_t>(v)] > longFactor * median;
    }

    void findBreaks()
    {
        for (int i = 0; i < c; ++i) {
            if (corner[static_cast<std::size_t>(i)])
                breaks.push_back(i);
            if (longFrom[static_cast<std::size_t>(i)]) {
                breaks.push_back(i);
                breaks.push_back((i + 1) % c);
            }
        }
        std::sort(breaks.begin(), breaks.end());
        breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
        if (closed && breaks.empty()) {
            // A smooth loop without features: four pieces meeting at smooth joints.
            quarterJoints = true;
            breaks = {0, c / 4, 2 * c / 4, 3 * c / 4};
            breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
        } else if (!closed) {
            if (breaks.empty() || breaks.front() != 0)
                breaks.insert(breaks.begin(), 0);
            if (breaks.back() != c - 1)
                breaks.push_back(c - 1);
        }
    }

    bool isLongFrom(int index) const
    {
        if (!closed && (index < 0 || index >= c - 1))
            return false;
        return longFrom[static_cast<std::size_t>(((index % c) + c) % c)];
    }

    bool isCorner(int index) const { return corner[static_cast<std::size_t>(((index % c) + c) % c)]; }

    // A curve meeting a long straight run leaves or enters it along the run.
    std::optional<Point2> startTangent(int s) const
    {
        if (quarterJoints)
            return unit(at(s + 1) - at(s - 1));
        if (isCorner(s) || !isLongFrom(s - 1))
            return std::nullopt;
        return unit(at(s) - at(s - 1));
    }

    std::optional<Point2> endTangent(int e) const
    {
        if (quarterJoints)
            return unit(at(e + 1) - at(e - 1));
        if (isCorner(e) || !isLongFrom(e))
            return std::nullopt;
        return unit(at(e + 1) - at(e));
    }

    void appendPiece(std::vector<VectorNode>& nodes, int s, int e, double tolerance) const
    {
        std::vector<Point2> q;
        q.reserve(static_cast<std::size_t>(e - s + 1));
        for (int index = s; index <= e; ++index)
            q.push_back(at(index));
        std::vector<VectorNode> run = fitPiece(q, startTangent(s), endTangent(e), tolerance);
        if (run.empty())
            return;
        if (!nodes.empty()) {
            // Neighbouring pieces share their joint: keep the previous piece's incoming handle.
            run.front().hIn = nodes.back().hIn;
            nodes.pop_back();
        }
        nodes.insert(nodes.end(), run.begin(), run.end());
    }

    std::vector<Point2> g;
    bool closed;
    int c;
    std::vector<bool> corner;   // per point
    std::vector<bool> longFrom; // per segment, indexed by its start point
    std::vector<int> breaks;
    bool quarterJoints = false;
};

} // namespace

std::vector<VectorPath> paths(const std::vector<Polyline>& polylines, double tolerance)
{
    std::vector<VectorPath> result;
    result.reserve(polylines.size());
    for (const Polyline& polyline : polylines)
        result.push_back(path(polyline, tolerance));
    return result;
}

VectorPath path(const Polyline& polyline, double tolerance)
{
    std::vector<Point2> g = cleanedPoints(polyline);
    if (g.empty())
        return {};
    if (g.size() == 1)
        return VectorPath{{VectorNode(g.front())}, false};
    if (g.size() == 2)
        return VectorPath{{VectorNode(g[0]), VectorNode(g[1])}, polyline.closed};
    return Outline(std::move(g), polyline.closed).fit(tolerance);
}

VectorPath nodesFromPen(const std::vector<Point2>& points, bool closed, bool smooth)
{
    VectorPath result;
    result.closed = closed;
    const std::size_t count = points.size();
    if (!smooth || count < 3) {
        for (const Point2& point : points)
            result.nodes.emplace_back(point);
        return result;
    }
    for (const Point2& point : points)
        result.nodes.emplace_back(point, std::nullopt, std::nullopt, true);

    const long n = static_cast<long>(count);
    auto pointAt = [&](long k) -> Point2 {
        if (closed)
            return points[static_cast<std::size_t>(((k % n) + n) % n)];
        return points[static_cast<std::size_t>(std::clamp(k, 0L, n - 1))];
    };
    auto knotGap = [](Point2 a, Point2 b) { return std::max(std::sqrt(distance(a, b)), 0.0001); };

    const long segments = closed ? n : n - 1;
    for (long i = 0; i < segments; ++i) {
        const Point2 p0 = pointAt(i - 1), p1 = pointAt(i), p2 = pointAt(i + 1), p3 = pointAt(i + 2);
        const double d1 = knotGap(p0, p1), d2 = knotGap(p1, p2), d3 = knotGap(p2, p3);
        result.nodes[static_cast<std::size_t>(i)].hOut =
            (p2 * (d1 * d1) - p0 * (d2 * d2) + p1 * (2 * d1 * d1 + 3 * d1 * d2 + d2 * d2)) * (1 / (3 * d1 * (d1 + d2)));
        result.nodes[static_cast<std::size_t>((i + 1) % n)].hIn =
            (p1 * (d3 * d3) - p3 * (d2 * d2) + p2 * (2 * d3 * d3 + 3 * d3 * d2 + d2 * d2)) * (1 / (3 * d3 * (d3 + d2)));
    }
    if (!closed) {
        VectorNode& first = result.nodes.front();
        VectorNode& last = result.nodes.back();
        first.hIn.reset();
        last.hOut.reset();
        first.smooth = false;
        last.smooth = false;
    }
    return result;
}

} // namespace kc::VectorFit
