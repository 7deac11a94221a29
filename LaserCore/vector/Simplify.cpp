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
// around them all. The farthest point from a chord is looked for from the box that may hold the
// farthest one down, and a box that cannot hold a point farther than the farthest found so far is
// passed over with its points: a spiral split at each of its turns would otherwise look at every
// remaining point once per turn. The point found is the one the plain walk finds, the first of
// equal ones: a box is passed over only when even the rounding of the distances inside it could
// not reach the distance found.
class FarthestSearch {
public:
    explicit FarthestSearch(const std::vector<Point2>& points) : points_(points)
    {
        std::vector<Box> level;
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
    }

    // The inner point of the run first … last farthest from its chord, and its distance; `first`
    // and 0 when none lies off the chord.
    std::pair<std::size_t, double> farthest(std::size_t first, std::size_t last, PointLooks& looking) const
    {
        Query query{first, last, points_[first], points_[last], distance(points_[first], points_[last])};
        query.bestIndex = first;
        visit(levels_.size() - 1, 0, query, looking);
        return {query.bestIndex, query.best};
    }

private:
    static constexpr std::size_t blockSize = 8;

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

    struct Query {
        std::size_t first;
        std::size_t last;
        Point2 from;
        Point2 to;
        double chordLength;
        double best = 0;
        std::size_t bestIndex = 0;
    };

    // No distance inside the box, as distanceFromChord computes it, is larger than this.
    static double reach(const Box& box, const Query& q)
    {
        if (box.unbounded || q.chordLength < 1e-12)
            return std::numeric_limits<double>::infinity();
        if (box.minX > box.maxX)
            return -1; // no point
        const double a = q.to.y - q.from.y;
        const double b = q.to.x - q.from.x;
        const double c = q.to.x * q.from.y - q.to.y * q.from.x;
        // The line's distance is linear inside the box, so its extremes lie on corners.
        const double high = (a >= 0 ? box.maxX : box.minX) * a - (b >= 0 ? box.minY : box.maxY) * b + c;
        const double low = (a >= 0 ? box.minX : box.maxX) * a - (b >= 0 ? box.maxY : box.minY) * b + c;
        const double magnitude = std::max(std::fabs(box.minX), std::fabs(box.maxX)) * std::fabs(a)
                                 + std::max(std::fabs(box.minY), std::fabs(box.maxY)) * std::fabs(b)
                                 + std::fabs(q.to.x * q.from.y) + std::fabs(q.to.y * q.from.x);
        // Far more than the rounding of the sums and the division can add to one point's distance.
        const double slack = 64 * std::numeric_limits<double>::epsilon() * magnitude;
        const double most = (std::max(std::fabs(high), std::fabs(low)) + slack) / q.chordLength
                            * (1 + 64 * std::numeric_limits<double>::epsilon());
        // Coordinates so large that the bound overflows: nothing is passed over.
        return std::isnan(most) ? std::numeric_limits<double>::infinity() : most;
    }

    void visit(std::size_t level, std::size_t index, Query& q, PointLooks& looking) const
    {
        const std::size_t span = blockSize << level;
        const std::size_t begin = std::max(index * span, q.first + 1);
        const std::size_t end = std::min((index + 1) * span, q.last);
        if (begin >= end)
            return;
        looking.look(1);
        // A box that only reaches the farthest distance so far may still hold an earlier point as
        // far, which wins.
        if (!(reach(levels_[level][index], q) >= q.best))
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
        const std::vector<Box>& below = levels_[level - 1];
        const bool rightFirst = right < below.size() && reach(below[right], q) > reach(below[left], q);
        visit(level - 1, rightFirst ? right : left, q, looking);
        if (right < below.size())
            visit(level - 1, rightFirst ? left : right, q, looking);
    }

    const std::vector<Point2>& points_;
    std::vector<std::vector<Box>> levels_; // blocks of blockSize points first, one box last
};

// The points of `points` that the recursive split keeps, in order: a run is split at its inner
// point farthest from its chord (the first of equal ones) while that point lies strictly beyond
// the tolerance. The runs wait on an explicit stack, since the split can go as deep as there are
// points (a spiral, a long traced contour).
std::vector<Point2> simplifyRun(const std::vector<Point2>& points, double tolerance, PointLooks& looking)
{
    if (points.size() < 3)
        return points;
    const FarthestSearch search(points);
    looking.look(points.size());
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
