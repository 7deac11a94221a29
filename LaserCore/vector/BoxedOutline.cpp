#include "LaserCore/vector/BoxedOutline.h"

#include "LaserCore/vector/PathOps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace kc {

BoxedOutline::BoxedOutline(const Polyline& outline)
    : outline_(&outline)
{
    const BoxTree::Box box = boxOf(outline);
    minX_ = box.minX;
    minY_ = box.minY;
    maxX_ = box.maxX;
    maxY_ = box.maxY;
}

BoxTree::Box BoxedOutline::boxOf(const Polyline& outline)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    BoxTree::Box box{infinity, infinity, -infinity, -infinity};
    for (const Point2& point : outline.points) {
        if (!std::isfinite(point.x) || !std::isfinite(point.y))
            return {-infinity, -infinity, infinity, infinity};
        box.minX = std::min(box.minX, point.x);
        box.minY = std::min(box.minY, point.y);
        box.maxX = std::max(box.maxX, point.x);
        box.maxY = std::max(box.maxY, point.y);
    }
    return box;
}

namespace {

// Below this many points a walk round the outline costs about what finding its band does.
constexpr std::size_t leastBandedPoints = 64;
// Edges per band on average, and the most band entries per edge before banding is given up (an
// outline of long edges that all span most of its height gains nothing from bands).
constexpr std::size_t edgesPerBand = 4;
constexpr std::size_t mostEntriesPerEdge = 8;

} // namespace

std::size_t BoxedOutline::bandOf(double y) const
{
    // Monotone in y, so an edge listed in the bands of its two ends is listed in the band of every
    // height between them.
    const double band = std::floor((y - minY_) / bandHeight_);
    const std::size_t last = bandStarts_.size() - 2;
    if (!(band > 0))
        return 0;
    return band >= static_cast<double>(last) ? last : static_cast<std::size_t>(band);
}

bool BoxedOutline::buildBands() const
{
    const std::vector<Point2>& points = outline_->points;
    const std::size_t count = points.size();
    if (count < leastBandedPoints || !std::isfinite(minY_) || !std::isfinite(maxY_) || !(maxY_ > minY_)
        || count > std::numeric_limits<std::uint32_t>::max() / mostEntriesPerEdge)
        return false;
    const std::size_t bands = count / edgesPerBand;
    bandHeight_ = (maxY_ - minY_) / static_cast<double>(bands);
    if (!(bandHeight_ > 0))
        return false;
    bandStarts_.assign(bands + 1, 0);
    const auto span = [&](std::size_t edge) {
        const double a = points[edge].y;
        const double b = points[edge + 1 < count ? edge + 1 : 0].y;
        return std::pair{bandOf(std::min(a, b)), bandOf(std::max(a, b))};
    };
    std::size_t entries = 0;
    for (std::size_t edge = 0; edge < count; ++edge) {
        const auto [first, last] = span(edge);
        entries += last - first + 1;
        for (std::size_t band = first; band <= last; ++band)
            ++bandStarts_[band + 1];
    }
    if (entries > mostEntriesPerEdge * count) {
        bandStarts_.clear();
        return false;
    }
    for (std::size_t band = 0; band < bands; ++band)
        bandStarts_[band + 1] += bandStarts_[band];
    bandEdges_.resize(entries);
    std::vector<std::uint32_t> next(bandStarts_.begin(), bandStarts_.end() - 1);
    for (std::size_t edge = 0; edge < count; ++edge) {
        const auto [first, last] = span(edge);
        for (std::size_t band = first; band <= last; ++band)
            bandEdges_[next[band]++] = static_cast<std::uint32_t>(edge);
    }
    return true;
}

bool BoxedOutline::windsAround(Point2 point) const
{
    // The first test walks the outline; a second makes the bands worth building.
    if (bands_ == Bands::untested)
        bands_ = Bands::testedOnce;
    else if (bands_ == Bands::testedOnce)
        bands_ = buildBands() ? Bands::built : Bands::refused;
    if (bands_ != Bands::built)
        return PathOps::windingNumber(point, *outline_) != 0;

    // Only an edge reaching the point's height can cross it, and all of those are in its band.
    const std::vector<Point2>& points = outline_->points;
    const std::size_t count = points.size();
    const std::size_t band = bandOf(point.y);
    int winding = 0;
    for (std::uint32_t k = bandStarts_[band]; k < bandStarts_[band + 1]; ++k) {
        const std::size_t edge = bandEdges_[k];
        winding += Polyline::crossing(points[edge], points[edge + 1 < count ? edge + 1 : 0], point);
    }
    return winding != 0;
}

std::vector<BoxedOutline> boxedOutlines(const std::vector<Polyline>& outlines)
{
    std::vector<BoxedOutline> boxed;
    boxed.reserve(outlines.size());
    for (const Polyline& outline : outlines)
        boxed.emplace_back(outline);
    return boxed;
}

} // namespace kc
