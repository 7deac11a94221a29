// Item outlines on the bed, their cutting order and the vector pass that follows them.
#include "LaserCore/gcode/GCodeGenerator.h"

#include "LaserCore/document/Shapes.h"
#include "LaserCore/document/TextOutlines.h"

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
    return Shapes::place(Shapes::styledText(text.text, text.fontName, 100, item.textStyle), item.frame());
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

struct Box {
    double minX, minY, maxX, maxY;
    bool contains(Point2 p) const { return p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY; }
};

bool isFinite(const Box& box)
{
    return std::isfinite(box.minX) && std::isfinite(box.minY) && std::isfinite(box.maxX) && std::isfinite(box.maxY);
}

Box boxOf(const Polyline& outline)
{
    Box box{outline.points[0].x, outline.points[0].y, outline.points[0].x, outline.points[0].y};
    for (const Point2& p : outline.points) {
        box.minX = std::min(box.minX, p.x);
        box.maxX = std::max(box.maxX, p.x);
        box.minY = std::min(box.minY, p.y);
        box.maxY = std::max(box.maxY, p.y);
    }
    return box;
}

// Containers (closed outlines of more than two points) indexed by a uniform grid over their
// boxes, so that finding those around a point looks at the few whose boxes cover its cell.
class ContainerIndex {
public:
    ContainerIndex(const std::vector<const Polyline*>& outlines, const std::vector<Box>& boxes)
    {
        Box all{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
        std::size_t count = 0;
        for (std::size_t i = 0; i < outlines.size(); ++i) {
            if (!isContainer(*outlines[i]) || !isFinite(boxes[i]))
                continue;
            ++count;
            all.minX = std::min(all.minX, boxes[i].minX);
            all.minY = std::min(all.minY, boxes[i].minY);
            all.maxX = std::max(all.maxX, boxes[i].maxX);
            all.maxY = std::max(all.maxY, boxes[i].maxY);
        }
        if (count == 0)
            return;
        area_ = all;
        side_ = std::clamp<std::size_t>(static_cast<std::size_t>(std::sqrt(static_cast<double>(count))), 1, 256);
        cells_.resize(side_ * side_);
        for (std::size_t i = 0; i < outlines.size(); ++i) {
            if (!isContainer(*outlines[i]))
                continue;
            if (!isFinite(boxes[i])) {
                unplaced_.push_back(static_cast<std::uint32_t>(i));
                continue;
            }
            const std::size_t x0 = column(boxes[i].minX), x1 = column(boxes[i].maxX);
            const std::size_t y0 = row(boxes[i].minY), y1 = row(boxes[i].maxY);
            // A container over many cells is looked at for every point instead: listing it in
            // each of them costs memory in proportion to its area, without bound for nested rings.
            if ((x1 - x0 + 1) * (y1 - y0 + 1) > widestListed) {
                unplaced_.push_back(static_cast<std::uint32_t>(i));
                continue;
            }
            for (std::size_t y = y0; y <= y1; ++y) {
                for (std::size_t x = x0; x <= x1; ++x)
                    cells_[y * side_ + x].push_back(static_cast<std::uint32_t>(i));
            }
        }
    }

    static bool isContainer(const Polyline& outline) { return outline.closed && outline.points.size() > 2; }

    // Calls `visit` with every container whose box may hold p (each at most once).
    template <typename Visit>
    void forEachNear(Point2 p, Visit visit) const
    {
        for (std::uint32_t i : unplaced_)
            visit(i);
        if (cells_.empty() || !(p.x >= area_.minX && p.x <= area_.maxX && p.y >= area_.minY && p.y <= area_.maxY))
            return;
        for (std::uint32_t i : cells_[row(p.y) * side_ + column(p.x)])
            visit(i);
    }

private:
    std::size_t cellOf(double value, double low, double high) const
    {
        if (!(high > low))
            return 0;
        const double cell = (value - low) / (high - low) * static_cast<double>(side_);
        if (!(cell > 0))
            return 0;
        if (cell >= static_cast<double>(side_ - 1))
            return side_ - 1;
        return static_cast<std::size_t>(cell);
    }
    std::size_t column(double x) const { return cellOf(x, area_.minX, area_.maxX); }
    std::size_t row(double y) const { return cellOf(y, area_.minY, area_.maxY); }

    static constexpr std::size_t widestListed = 64; // cells

    Box area_{};
    std::size_t side_ = 0;
    std::vector<std::vector<std::uint32_t>> cells_;
    std::vector<std::uint32_t> unplaced_; // containers with boxes that are not finite or span many cells
};

// The number of containers other than outline `index` around its first point; an exact copy
// of a closed outline does not count as its container.
int depthOf(std::size_t index, const std::vector<const Polyline*>& outlines, const std::vector<Box>& boxes,
            const ContainerIndex& containers)
{
    const Polyline& outline = *outlines[index];
    const Point2 p = outline.points[0];
    int depth = 0;
    containers.forEachNear(p, [&](std::uint32_t other) {
        if (other == index)
            return;
        const Polyline& container = *outlines[other];
        // A point outside a container's box has winding 0; boxes that are not finite decide nothing.
        if (isFinite(boxes[other]) && !boxes[other].contains(p))
            return;
        if (outline.closed && container.points == outline.points)
            return;
        if (container.windingNumber(p) != 0)
            ++depth;
    });
    return depth;
}

// The starts of one level's outlines in a uniform grid of about one start per cell, so that the
// start nearest to the cursor is found by looking outwards ring by ring from the cursor's cell
// instead of at every start: a drawing of tens of thousands of outlines stays fast.
class StartGrid {
public:
    struct Candidate {
        Point2 start;
        std::uint32_t index; // position in the kept outlines; the lower one wins a tie
    };

    explicit StartGrid(std::vector<Candidate> candidates) : candidates_(std::move(candidates))
    {
        double minX = std::numeric_limits<double>::infinity(), minY = minX;
        double maxX = -minX, maxY = -minX;
        for (std::uint32_t slot = 0; slot < candidates_.size(); ++slot) {
            const Point2 p = candidates_[slot].start;
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
                far_.push_back(slot); // distance not a number: taken last, in order
                continue;
            }
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
        placed_ = candidates_.size() - far_.size();
        if (placed_ == 0)
            return;
        const double width = maxX - minX;
        const double height = maxY - minY;
        const auto count = static_cast<double>(placed_);
        // At most count + 1 cells along each axis and about count cells in all.
        cell_ = std::max(std::sqrt(width * height / count), std::max(width, height) / count);
        if (!(cell_ > 0) || !std::isfinite(cell_)) {
            cell_ = 0;
        } else {
            columns_ = std::min<std::size_t>(static_cast<std::size_t>(std::min(width / cell_, count)) + 1, placed_ + 1);
            rows_ = std::min<std::size_t>(static_cast<std::size_t>(std::min(height / cell_, count)) + 1, placed_ + 1);
        }
        originX_ = minX;
        originY_ = minY;
        cells_.resize(columns_ * rows_);
        for (std::uint32_t slot = 0; slot < candidates_.size(); ++slot) {
            const Point2 p = candidates_[slot].start;
            if (std::isfinite(p.x) && std::isfinite(p.y))
                cells_[row(p.y) * columns_ + column(p.x)].push_back(slot);
        }
    }

    bool empty() const { return placed_ == 0 && nextFar_ == far_.size(); }

    // The candidate whose start is nearest to `cursor` (on equal distances the earliest), taken
    // out of the grid. Only called when not empty.
    const Candidate& takeNearest(Point2 cursor)
    {
        if (placed_ == 0)
            return candidates_[far_[nextFar_++]];
        if (!std::isfinite(cursor.x) || !std::isfinite(cursor.y))
            return takeEarliest();
        const auto cx = static_cast<long long>(column(cursor.x));
        const auto cy = static_cast<long long>(row(cursor.y));
        const long long rings = static_cast<long long>(std::max(columns_, rows_));
        std::vector<std::uint32_t>* bestCell = nullptr;
        std::size_t bestAt = 0;
        double bestDistance = std::numeric_limits<double>::infinity();
        auto visit = [&](long long x, long long y) {
            if (x < 0 || y < 0 || x >= static_cast<long long>(columns_) || y >= static_cast<long long>(rows_))
                return;
            std::vector<std::uint32_t>& cell = cells_[static_cast<std::size_t>(y) * columns_ + static_cast<std::size_t>(x)];
            for (std::size_t k = 0; k < cell.size(); ++k) {
                const Candidate& candidate = candidates_[cell[k]];
                const double dx = candidate.start.x - cursor.x;
                const double dy = candidate.start.y - cursor.y;
                const double d = dx * dx + dy * dy;
                if (bestCell == nullptr || d < bestDistance
                    || (d == bestDistance && candidate.index < candidates_[(*bestCell)[bestAt]].index)) {
                    bestCell = &cell;
                    bestAt = k;
                    bestDistance = d;
                }
            }
        };
        for (long long r = 0; r <= rings; ++r) {
            for (long long y = cy - r; y <= cy + r; ++y) {
                if (y == cy - r || y == cy + r) {
                    for (long long x = cx - r; x <= cx + r; ++x)
                        visit(x, y);
                } else {
                    visit(cx - r, y);
                    visit(cx + r, y);
                }
            }
            // Every start not yet looked at lies in a cell at least r + 1 cells away, so at least
            // r cells' width from the cursor; one cell less allows for starts on a cell's border.
            const double reach = static_cast<double>(r - 1) * cell_;
            if (bestCell != nullptr && r >= 2 && bestDistance < reach * reach)
                break;
        }
        const std::uint32_t slot = (*bestCell)[bestAt];
        (*bestCell)[bestAt] = bestCell->back();
        bestCell->pop_back();
        --placed_;
        return candidates_[slot];
    }

private:
    // With a cursor that is not a number every distance is unknown: the earliest outline goes.
    const Candidate& takeEarliest()
    {
        std::vector<std::uint32_t>* bestCell = nullptr;
        std::size_t bestAt = 0;
        for (std::vector<std::uint32_t>& cell : cells_) {
            for (std::size_t k = 0; k < cell.size(); ++k) {
                if (bestCell == nullptr || candidates_[cell[k]].index < candidates_[(*bestCell)[bestAt]].index) {
                    bestCell = &cell;
                    bestAt = k;
                }
            }
        }
        const std::uint32_t slot = (*bestCell)[bestAt];
        if (nextFar_ < far_.size() && candidates_[far_[nextFar_]].index < candidates_[slot].index)
            return candidates_[far_[nextFar_++]];
        (*bestCell)[bestAt] = bestCell->back();
        bestCell->pop_back();
        --placed_;
        return candidates_[slot];
    }

    std::size_t cellOf(double value, double origin, std::size_t count) const
    {
        if (cell_ == 0)
            return 0;
        const double c = (value - origin) / cell_;
        if (!(c > 0))
            return 0;
        if (c >= static_cast<double>(count - 1))
            return count - 1;
        return static_cast<std::size_t>(c);
    }
    std::size_t column(double x) const { return cellOf(x, originX_, columns_); }
    std::size_t row(double y) const { return cellOf(y, originY_, rows_); }

    std::vector<Candidate> candidates_;
    std::vector<std::uint32_t> far_; // slots of starts that are not finite, in order
    std::size_t nextFar_ = 0;
    std::size_t placed_ = 0;         // starts still in the grid
    double originX_ = 0, originY_ = 0, cell_ = 0;
    std::size_t columns_ = 1, rows_ = 1;
    std::vector<std::vector<std::uint32_t>> cells_;
};

} // namespace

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

std::vector<Polyline> GCodeGenerator::cutOrder(const std::vector<Polyline>& outlines)
{
    std::vector<Polyline> result;
    const std::vector<const Polyline*> sequence = cutSequence(outlines);
    result.reserve(sequence.size());
    for (const Polyline* outline : sequence)
        result.push_back(*outline);
    return result;
}

std::vector<const Polyline*> GCodeGenerator::cutSequence(const std::vector<Polyline>& outlines)
{
    std::vector<const Polyline*> kept;
    for (const Polyline& outline : outlines) {
        if (!outline.points.empty())
            kept.push_back(&outline);
    }
    std::vector<Box> boxes;
    boxes.reserve(kept.size());
    for (const Polyline* outline : kept)
        boxes.push_back(boxOf(*outline));
    const ContainerIndex containers(kept, boxes);

    // Outlines grouped by depth, deepest first, each group in its kept order.
    std::vector<std::pair<int, std::uint32_t>> byDepth;
    byDepth.reserve(kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i)
        byDepth.emplace_back(depthOf(i, kept, boxes, containers), static_cast<std::uint32_t>(i));
    std::stable_sort(byDepth.begin(), byDepth.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

    std::vector<const Polyline*> result;
    result.reserve(kept.size());
    std::vector<StartGrid::Candidate> candidates;
    Point2 cursor{0, 0};
    for (std::size_t levelStart = 0; levelStart < byDepth.size();) {
        std::size_t levelEnd = levelStart;
        candidates.clear();
        while (levelEnd < byDepth.size() && byDepth[levelEnd].first == byDepth[levelStart].first) {
            const std::uint32_t index = byDepth[levelEnd].second;
            candidates.push_back({kept[index]->points.front(), index});
            ++levelEnd;
        }
        // Nearest start first; on equal distances the earlier outline.
        StartGrid starts(std::move(candidates));
        candidates = {};
        while (!starts.empty()) {
            const Polyline& chosen = *kept[starts.takeNearest(cursor).index];
            result.push_back(&chosen);
            cursor = chosen.closed ? chosen.points.front() : chosen.points.back();
        }
        levelStart = levelEnd;
    }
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
    for (const Polyline* next : cutSequence(outlines)) {
        const Polyline& outline = *next;
        emitter.travel(outline.points.front());
        for (std::size_t i = 1; i < outline.points.size(); ++i)
            emitter.cut(outline.points[i], s, feed);
        if (outline.closed)
            emitter.cut(outline.points.front(), s, feed);
    }
}

} // namespace kc
