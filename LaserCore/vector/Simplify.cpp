#include "LaserCore/vector/Simplify.h"

#include "LaserCore/vector/PointLooks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

namespace kc::Shapes {

namespace {

// Distance from `point` to the line through `first` and `last`; to `first` when they coincide.
double distanceFromChord(Point2 point, Point2 first, Point2 last, double chordLength)
{
    if (chordLength < 1e-12)
        return distance(point, first);
    return std::fabs(point.x * (last.y - first.y) - point.y * (last.x - first.x) + last.x * first.y - last.y * first.x)
           / chordLength;
}

// The boxes around blocks of a run's points, of pairs of those blocks, and so on up to one box
// around them all; and above the smallest blocks the convex hulls of the larger ones, where a hull
// has few corners for its points. The farthest point from a chord is looked for from the box that
// may hold the farthest one down, and a box that cannot hold a point farther than the farthest
// found so far is passed over with its points: a spiral split at each of its turns would
// otherwise look at every remaining point once per turn. A box alone reaches far past the points
// of a curve that runs across it at a slant, so many turns of a spiral would each seem to hold the
// farthest point; its hull's corners bound the distance of its points closely. The point found
// is the one the plain walk finds, the first of equal ones: a box is passed over only when even
// the rounding of the distances inside it could not reach the distance found.
class FarthestSearch {
public:
    FarthestSearch(const std::vector<Point2>& points, PointLooks& looking) : points_(points)
    {
        std::vector<Box> level;
        level.reserve(points.size() / blockSize + 1);
        for (std::size_t begin = 0; begin < points.size(); begin += blockSize) {
            Box box;
            const std::size_t end = std::min(points.size(), begin + blockSize);
            for (std::size_t i = begin; i < end; ++i)
                box.add(points[i]);
            level.push_back(box);
        }
        levels_.push_back(std::move(level));
        while (levels_.back().size() > 1) {
            const std::vector<Box>& below = levels_.back();
            std::vector<Box> above((below.size() + 1) / 2);
            for (std::size_t i = 0; i < below.size(); ++i)
                above[i / 2].add(below[i]);
            levels_.push_back(std::move(above));
        }
        buildHulls(looking);
    }

    // The inner point of the run first … last farthest from its chord, and its distance; `first`
    // and 0 when none lies off the chord.
    std::pair<std::size_t, double> farthest(std::size_t first, std::size_t last, PointLooks& looking) const
    {
        Query query{first, last, points_[first], points_[last], distance(points_[first], points_[last])};
        query.bestIndex = first;
        if (last - first < 2)
            return {first, 0};
        // From the smallest block that holds every inner point of the run: most runs are short.
        std::size_t level = 0;
        std::size_t index = (first + 1) / blockSize;
        for (std::size_t lastBlock = (last - 1) / blockSize; index != lastBlock; lastBlock /= 2) {
            index /= 2;
            ++level;
        }
        visit(level, index, bound(level, index, query), query, looking);
        return {query.bestIndex, query.best};
    }

private:
    static constexpr std::size_t blockSize = 8;
    // Hulls are kept from blocks of this many points up, and only where a hull has at most a
    // quarter as many corners as its block has points: the hulls of a level then hold at most a
    // quarter of the points between them.
    static constexpr std::size_t firstHullLevel = 3; // blocks of 64 points
    static constexpr std::size_t cornersPerPoint = 4;

    struct Box {
        double minX = std::numeric_limits<double>::infinity();
        double minY = std::numeric_limits<double>::infinity();
        double maxX = -std::numeric_limits<double>::infinity();
        double maxY = -std::numeric_limits<double>::infinity();
        bool unbounded = false; // a point that is not finite lies inside

        void add(Point2 p)
        {
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
                unbounded = true;
                return;
            }
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        void add(const Box& other)
        {
            unbounded = unbounded || other.unbounded;
            minX = std::min(minX, other.minX);
            maxX = std::max(maxX, other.maxX);
            minY = std::min(minY, other.minY);
            maxY = std::max(maxY, other.maxY);
        }
    };

    // A block's hull as its lower and upper chains, each from left to right (indices into the
    // run's points); none kept when both are empty.
    struct Hull {
        std::vector<std::uint32_t> lower;
        std::vector<std::uint32_t> upper;
    };

    struct Query {
        std::size_t first;
        std::size_t last;
        Point2 from;
        Point2 to;
        double chordLength;
        double best = 0;
        std::size_t bestIndex = 0;
    };

    bool leftOf(std::uint32_t a, std::uint32_t b) const
    {
        const Point2 p = points_[a], q = points_[b];
        return p.x < q.x || (p.x == q.x && p.y < q.y);
    }

    // The chain over points sorted from left to right that turns only one way: anticlockwise
    // (`sign` 1, the lower chain) or clockwise (−1, the upper one).
    void chainOf(const std::vector<std::uint32_t>& sorted, double sign, std::vector<std::uint32_t>& chain) const
    {
        chain.clear();
        for (const std::uint32_t k : sorted) {
            const Point2 p = points_[k];
            while (chain.size() >= 2) {
                const Point2 o = points_[chain[chain.size() - 2]];
                const Point2 a = points_[chain.back()];
                if (sign * ((a.x - o.x) * (p.y - o.y) - (a.y - o.y) * (p.x - o.x)) > 0)
                    break;
                chain.pop_back();
            }
            chain.push_back(k);
        }
    }

    // The chains of the union of two blocks from theirs: a corner of the union's hull is a corner
    // of one of theirs.
    void mergeChains(const std::vector<std::uint32_t>& left, const std::vector<std::uint32_t>& right, double sign,
                     std::vector<std::uint32_t>& sorted, std::vector<std::uint32_t>& chain) const
    {
        sorted.resize(left.size() + right.size());
        std::merge(left.begin(), left.end(), right.begin(), right.end(), sorted.begin(),
                   [this](std::uint32_t a, std::uint32_t b) { return leftOf(a, b); });
        chainOf(sorted, sign, chain);
    }

    void buildHulls(PointLooks& looking)
    {
        hulls_.resize(levels_.size());
        if (levels_.size() <= firstHullLevel || points_.size() > std::numeric_limits<std::uint32_t>::max())
            return;
        for (const Box& box : levels_[0]) {
            if (box.unbounded)
                return; // points that are not numbers have no hull
        }
        std::vector<Hull> current(levels_[0].size());
        std::vector<std::uint32_t> sorted;
        for (std::size_t block = 0; block < current.size(); ++block) {
            const std::size_t begin = block * blockSize;
            const std::size_t end = std::min(points_.size(), begin + blockSize);
            looking.look(end - begin); // block by block: a stop is seen within the hulls of a long run
            sorted.clear();
            for (std::size_t i = begin; i < end; ++i)
                sorted.push_back(static_cast<std::uint32_t>(i));
            std::sort(sorted.begin(), sorted.end(), [this](std::uint32_t a, std::uint32_t b) { return leftOf(a, b); });
            chainOf(sorted, 1, current[block].lower);
            chainOf(sorted, -1, current[block].upper);
        }
        for (std::size_t level = 1; level < levels_.size(); ++level) {
            std::vector<Hull> above(levels_[level].size());
            for (std::size_t i = 0; i < above.size(); ++i) {
                const Hull& left = current[2 * i];
                if (2 * i + 1 >= current.size()) {
                    above[i] = std::move(current[2 * i]);
                    continue;
                }
                const Hull& right = current[2 * i + 1];
                looking.look(left.lower.size() + left.upper.size() + right.lower.size() + right.upper.size());
                mergeChains(left.lower, right.lower, 1, sorted, above[i].lower);
                mergeChains(left.upper, right.upper, -1, sorted, above[i].upper);
            }
            current = std::move(above);
            if (level < firstHullLevel)
                continue;
            const std::size_t span = blockSize << level;
            std::vector<Hull>& kept = hulls_[level];
            kept.resize(current.size());
            for (std::size_t i = 0; i < current.size(); ++i) {
                if ((current[i].lower.size() + current[i].upper.size()) * cornersPerPoint <= span)
                    kept[i] = current[i];
            }
        }
    }

    // The largest of a·x − b·y over a chain's corners, as far as its rounding allows; the chain
    // turns one way, so along it the value rises and then falls, or the other way round.
    double chainMost(const std::vector<std::uint32_t>& chain, double a, double b) const
    {
        const auto value = [&](std::size_t k) { return points_[chain[k]].x * a - points_[chain[k]].y * b; };
        const auto rises = [&](std::size_t k) { return value(k + 1) > value(k); }; // along edge k
        const std::size_t edges = chain.size() - 1;
        double most = std::max(value(0), value(edges));
        if (edges < 2 || !rises(0) || rises(edges - 1))
            return most;
        // The first edge along which it no longer rises starts at the highest corner.
        std::size_t low = 1, high = edges - 1;
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (rises(middle))
                low = middle + 1;
            else
                high = middle;
        }
        for (std::size_t k = low > 0 ? low - 1 : 0; k <= std::min(edges, low + 1); ++k)
            most = std::max(most, value(k));
        return most;
    }

    // No distance inside the block, as distanceFromChord computes it, is larger than this.
    double bound(std::size_t level, std::size_t index, const Query& q) const
    {
        const Box& box = levels_[level][index];
        if (box.unbounded || q.chordLength < 1e-12)
            return std::numeric_limits<double>::infinity();
        if (box.minX > box.maxX)
            return -1; // no point
        const double a = q.to.y - q.from.y;
        const double b = q.to.x - q.from.x;
        const double c = q.to.x * q.from.y - q.to.y * q.from.x;
        // The line's distance is linear inside the box, so its extremes lie on corners.
        double high = (a >= 0 ? box.maxX : box.minX) * a - (b >= 0 ? box.minY : box.maxY) * b + c;
        double low = (a >= 0 ? box.minX : box.maxX) * a - (b >= 0 ? box.maxY : box.minY) * b + c;
        const double largest = std::max(std::fabs(box.minX), std::fabs(box.maxX)) * std::fabs(a)
                               + std::max(std::fabs(box.minY), std::fabs(box.maxY)) * std::fabs(b);
        const double magnitude = largest + std::fabs(q.to.x * q.from.y) + std::fabs(q.to.y * q.from.x);
        // Far more than the rounding of the sums and the division can add to one point's distance.
        double slack = 64 * std::numeric_limits<double>::epsilon() * magnitude;
        const Hull& hull = hulls_[level].empty() ? noHull_ : hulls_[level][index];
        if (!hull.lower.empty() && std::max(std::fabs(high), std::fabs(low)) + slack >= q.best * q.chordLength) {
            // And on its hull's corners. The hull's own rounding may leave a point a hair outside
            // it, by far less than this further slack.
            high = std::min(high, std::max(chainMost(hull.lower, a, b), chainMost(hull.upper, a, b)) + c);
            low = std::max(low, -std::max(chainMost(hull.lower, -a, -b), chainMost(hull.upper, -a, -b)) + c);
            slack += 1e-9 * largest;
        }
        const double most = (std::max(std::fabs(high), std::fabs(low)) + slack) / q.chordLength
                            * (1 + 64 * std::numeric_limits<double>::epsilon());
        // Coordinates so large that the bound overflows: nothing is passed over.
        return std::isnan(most) ? std::numeric_limits<double>::infinity() : most;
    }

    void visit(std::size_t level, std::size_t index, double reach, Query& q, PointLooks& looking) const
    {
        const std::size_t span = blockSize << level;
        const std::size_t begin = std::max(index * span, q.first + 1);
        const std::size_t end = std::min((index + 1) * span, q.last);
        if (begin >= end)
            return;
        looking.look(1);
        // A box that only reaches the farthest distance so far may still hold an earlier point as
        // far, which wins.
        if (!(reach >= q.best))
            return;
        if (level == 0) {
            looking.look(end - begin);
            for (std::size_t i = begin; i < end; ++i) {
                const double d = distanceFromChord(points_[i], q.from, q.to, q.chordLength);
                if (d > q.best || (d == q.best && d > 0 && i < q.bestIndex)) {
                    q.best = d;
                    q.bestIndex = i;
                }
            }
            return;
        }
        // The half that may hold the farther point first, so that the other is more often passed
        // over.
        const std::size_t left = 2 * index;
        const std::size_t right = left + 1;
        const bool hasRight = right < levels_[level - 1].size();
        const std::size_t middle = right * (span / 2);
        const double leftReach = begin < middle ? bound(level - 1, left, q) : -1;
        const double rightReach = hasRight && end > middle ? bound(level - 1, right, q) : -1;
        const bool rightFirst = rightReach > leftReach;
        visit(level - 1, rightFirst ? right : left, rightFirst ? rightReach : leftReach, q, looking);
        if (hasRight)
            visit(level - 1, rightFirst ? left : right, rightFirst ? leftReach : rightReach, q, looking);
    }

    const std::vector<Point2>& points_;
    std::vector<std::vector<Box>> levels_;  // blocks of blockSize points first, one box last
    std::vector<std::vector<Hull>> hulls_;  // by level as levels_, empty where none is kept
    Hull noHull_;
};

// The points of `points` that the recursive split keeps, in order: a run is split at its inner
// point farthest from its chord (the first of equal ones) while that point lies strictly beyond
// the tolerance. The runs wait on an explicit stack, since the split can go as deep as there are
// points (a spiral, a long traced contour).
std::vector<Point2> simplifyRun(const std::vector<Point2>& points, double tolerance, PointLooks& looking)
{
    if (points.size() < 3)
        return points;
    looking.look(points.size());
    const FarthestSearch search(points, looking);
    std::vector<bool> kept(points.size(), false);
    kept.front() = kept.back() = true;
    std::vector<std::pair<std::size_t, std::size_t>> runs{{0, points.size() - 1}};
    while (!runs.empty()) {
        const auto [first, last] = runs.back();
        runs.pop_back();
        if (last - first < 2)
            continue;
        const auto [split, farthest] = search.farthest(first, last, looking);
        if (!(farthest > tolerance))
            continue;
        if (split == first) {
            // Every inner point lies on the chord, yet a negative tolerance asks to keep even
            // those: splitting at the run's own start would never end.
            looking.look(last - first);
            for (std::size_t i = first + 1; i < last; ++i)
                kept[i] = true;
            continue;
        }
        kept[split] = true;
        runs.emplace_back(first, split);
        runs.emplace_back(split, last);
    }
    std::vector<Point2> result;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (kept[i])
            result.push_back(points[i]);
    }
    return result;
}

Polyline simplifyClosed(const Polyline& polyline, double tolerance, PointLooks& looking)
{
    const std::vector<Point2>& points = polyline.points;
    const Point2 start = points.front();
    std::size_t farthestIndex = 0;
    double farthest = 0;
    looking.look(points.size());
    for (std::size_t i = 1; i < points.size(); ++i) {
        const double d = distance(points[i], start);
        if (d > farthest) {
            farthest = d;
            farthestIndex = i;
        }
    }
    const std::vector<Point2> firstHalf =
        simplifyRun(std::vector<Point2>(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(farthestIndex) + 1),
                    tolerance, looking);
    std::vector<Point2> secondRun(points.begin() + static_cast<std::ptrdiff_t>(farthestIndex), points.end());
    secondRun.push_back(start);
    const std::vector<Point2> secondHalf = simplifyRun(secondRun, tolerance, looking);

    // Each half ends where the other begins, so its last point is left out of the join.
    Polyline result;
    result.closed = true;
    result.points.assign(firstHalf.begin(), firstHalf.end() - 1);
    result.points.insert(result.points.end(), secondHalf.begin(), secondHalf.end() - 1);
    if (result.points.size() < 3)
        return polyline;
    return result;
}

std::vector<Polyline> simplifyAll(const std::vector<Polyline>& polylines, double tolerance, PointLooks& looking)
{
    std::vector<Polyline> result;
    result.reserve(polylines.size());
    for (const Polyline& polyline : polylines) {
        looking.look(1);
        if (polyline.points.size() < 4)
            result.push_back(polyline);
        else if (polyline.closed)
            result.push_back(simplifyClosed(polyline, tolerance, looking));
        else
            result.push_back(Polyline{simplifyRun(polyline.points, tolerance, looking), false});
    }
    return result;
}

} // namespace

std::vector<Polyline> simplify(const std::vector<Polyline>& polylines, double tolerance)
{
    PointLooks looking(nullptr);
    return simplifyAll(polylines, tolerance, looking);
}

std::vector<Polyline> simplify(const std::vector<Polyline>& polylines, double tolerance,
                               ClipperAdapter::SweepBudget& budget)
{
    PointLooks looking(&budget);
    return simplifyAll(polylines, tolerance, looking);
}

} // namespace kc::Shapes
