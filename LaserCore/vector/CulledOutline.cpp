#include "LaserCore/vector/CulledOutline.h"

#include "LaserCore/vector/ClipperAdapter.h"
#include "LaserCore/vector/PointLooks.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>

namespace kc::CulledOutline {

namespace {

// All bounds below are in cells of the grid. A feature cell is one whose centre lies in the
// fill or that an edge's samples fall in, so every feature cell's centre is within √2/2 of the
// filled area or an edge, and every point of them within √2 of a feature cell's centre (the
// samples are half a cell apart). The field F (the cell centre's distance to the nearest feature
// cell's centre) is therefore within −0.71 … +1.42 of the true distance D to the drawing.
//
// The core is the region the contours of {F ≤ r − 2} enclose (r = the distance in cells). Its
// points lie within 0.71 of such a centre, so D ≤ r − 2 + 0.71 + 0.71 = r − 0.58 there: surely
// inside. A point outside the core lies within 2.12 of a centre with F > r − 2, so D > r − 5.54:
// with r ≥ 6 it is outside the fill, and its nearest point of the drawing is on an edge. The
// centre c nearest to it lies within 2.83 of a cell outside the core and has
// r − 6.96 < F(c) ≤ r + 2.13 (together, the shell), and that edge point lies
// within F(c) + 2.13 of c, its sample's feature cell within F(c) + 3.09. The edges with a sample
// in such a feature cell of some shell cell are the ones stroked.
constexpr double coreMargin = 2;
constexpr double shellWidth = 2.9 * 1.02;
constexpr double shellInside = 7;
constexpr double shellOutside = 2.2;
constexpr double reach = 3.1;
constexpr double sampleStep = 0.5;

// The finest the grid gets (cells per distance) and the coarsest it may get before this way no
// longer applies (six cells per distance, which the bounds above need).
constexpr double finestCellsPerDistance = 7;
constexpr double coarsestCellsPerDistance = 6;
constexpr double largestGrid = 4.5e6; // cells

// Below this distance (mm) a round join has too few points for the margins above; the bands
// then overlap little and the full sweep is quick anyway.
constexpr double smallestDistance = 1;

struct Path {
    std::vector<Point2> points; // only points that are numbers
    bool closed = false;
};

struct Grid {
    double originX = 0;
    double originY = 0;
    double cell = 0; // mm
    int columns = 0;
    int rows = 0;

    double column(double x) const { return (x - originX) / cell; }
    double row(double y) const { return (y - originY) / cell; }
    Point2 centre(double column, double row) const
    {
        return {originX + (column + 0.5) * cell, originY + (row + 0.5) * cell};
    }
};

std::optional<Grid> gridFor(const std::vector<Path>& paths, double distance)
{
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
    for (const Path& path : paths) {
        for (const Point2& p : path.points) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }
    if (!(minX <= maxX && minY <= maxY))
        return std::nullopt;
    for (double cellsPerDistance = finestCellsPerDistance; cellsPerDistance >= coarsestCellsPerDistance;
         cellsPerDistance -= 0.25) {
        const double cell = distance / cellsPerDistance;
        // The shell reaches r + 2.2 beyond the drawing and looks r + 2.2 + 3.1 farther; a few
        // cells more keep every contour off the grid's border.
        const double pad = 2 * distance + 8 * cell;
        const double columns = std::ceil((maxX - minX + 2 * pad) / cell);
        const double rows = std::ceil((maxY - minY + 2 * pad) / cell);
        if (!(columns * rows <= largestGrid))
            continue;
        Grid grid;
        grid.cell = cell;
        grid.originX = minX - pad;
        grid.originY = minY - pad;
        grid.columns = static_cast<int>(columns);
        grid.rows = static_cast<int>(rows);
        return grid;
    }
    return std::nullopt;
}

// The cells an edge's samples fall in, half a cell apart from one end to the other.
template <typename Visit>
void forEachSampleCell(const Grid& grid, Point2 from, Point2 to, Visit&& visit)
{
    const double u0 = grid.column(from.x), v0 = grid.row(from.y);
    const double u1 = grid.column(to.x), v1 = grid.row(to.y);
    // Steps of at most 0.35 along each axis are at most 0.5 apart.
    const double length = std::max(std::fabs(u1 - u0), std::fabs(v1 - v0));
    const int steps = static_cast<int>(std::ceil(length / (sampleStep / std::numbers::sqrt2)));
    for (int step = 0; step <= steps; ++step) {
        const double t = steps == 0 ? 0 : static_cast<double>(step) / steps;
        const int column = std::clamp(static_cast<int>(std::floor(u0 + t * (u1 - u0))), 0, grid.columns - 1);
        const int row = std::clamp(static_cast<int>(std::floor(v0 + t * (v1 - v0))), 0, grid.rows - 1);
        if (visit(row, column))
            return;
    }
}

// Each stroked edge of a path: from point k to point k + 1, the closing one included; a single
// point is one edge of no length.
std::size_t edgeCount(const Path& path)
{
    if (path.points.size() == 1)
        return 1;
    return path.closed ? path.points.size() : path.points.size() - 1;
}

Point2 edgeEnd(const Path& path, std::size_t edge)
{
    return path.points[(edge + 1) % path.points.size()];
}

// Feature cells (0) on a background of 255, as the distance transform wants them; `edgeCells`
// marks those an edge's samples fall in.
void drawFeatures(const Grid& grid, const std::vector<Path>& paths, cv::Mat& features, cv::Mat& edgeCells,
                  PointLooks& looking)
{
    features = cv::Mat(grid.rows, grid.columns, CV_8UC1, cv::Scalar(255));
    edgeCells = cv::Mat::zeros(grid.rows, grid.columns, CV_8UC1);

    // The non-zero fill at cell centres, row by row: the edges crossing a row's centre line with
    // their direction, the same half-open rule as the winding number.
    std::vector<std::vector<std::pair<double, int>>> crossings(static_cast<std::size_t>(grid.rows));
    for (const Path& path : paths) {
        looking.look(path.points.size() + 1);
        if (!path.closed || path.points.size() < 3)
            continue;
        for (std::size_t k = 0; k < path.points.size(); ++k) {
            const Point2 a = path.points[k];
            const Point2 b = edgeEnd(path, k);
            const double va = grid.row(a.y), vb = grid.row(b.y);
            if (va == vb)
                continue;
            const double low = std::min(va, vb), high = std::max(va, vb);
            const int direction = vb > va ? 1 : -1;
            const int first = std::max(0, static_cast<int>(std::ceil(low - 0.5)));
            const int last = std::min(grid.rows, static_cast<int>(std::ceil(high - 0.5)));
            const double ua = grid.column(a.x), ub = grid.column(b.x);
            for (int row = first; row < last; ++row) {
                const double v = row + 0.5;
                crossings[static_cast<std::size_t>(row)].emplace_back(ua + (v - va) / (vb - va) * (ub - ua), direction);
            }
        }
    }
    for (int row = 0; row < grid.rows; ++row) {
        auto& line = crossings[static_cast<std::size_t>(row)];
        looking.look(line.size() + 1);
        std::sort(line.begin(), line.end());
        uchar* cells = features.ptr<uchar>(row);
        int winding = 0;
        for (std::size_t k = 0; k + 1 < line.size(); ++k) {
            winding += line[k].second;
            if (winding == 0)
                continue;
            const int first = std::max(0, static_cast<int>(std::ceil(line[k].first - 0.5)));
            const int last = std::min(grid.columns, static_cast<int>(std::ceil(line[k + 1].first - 0.5)));
            for (int column = first; column < last; ++column)
                cells[column] = 0;
        }
    }

    for (const Path& path : paths) {
        looking.look(path.points.size() + 1);
        for (std::size_t edge = 0; edge < edgeCount(path); ++edge) {
            forEachSampleCell(grid, path.points[edge], edgeEnd(path, edge), [&](int row, int column) {
                features.at<uchar>(row, column) = 0;
                edgeCells.at<uchar>(row, column) = 1;
                return false;
            });
        }
    }
}

struct Offset {
    int columns;
    int rows;
    double length;
};

// Every offset up to `radius` cells, nearest first.
std::vector<Offset> offsetsWithin(double radius)
{
    const int reachCells = static_cast<int>(std::ceil(radius));
    std::vector<Offset> offsets;
    for (int dy = -reachCells; dy <= reachCells; ++dy) {
        for (int dx = -reachCells; dx <= reachCells; ++dx) {
            const double length = std::hypot(dx, dy);
            if (length <= radius)
                offsets.push_back({dx, dy, length});
        }
    }
    std::sort(offsets.begin(), offsets.end(), [](const Offset& a, const Offset& b) { return a.length < b.length; });
    return offsets;
}

// The edge cells that the shell's cells may find nearest: for each shell cell, those at its own
// distance to the drawing plus the reach.
cv::Mat nearEdgeCells(const cv::Mat& field, const cv::Mat& core, const cv::Mat& edgeCells, double radius)
{
    // The shell lies within 2.83 of a cell outside the core; the 5 × 5 mask's distances are
    // within 2 % of the true ones, which the threshold allows for.
    cv::Mat toOutside;
    cv::distanceTransform(core, toOutside, cv::DIST_L2, cv::DIST_MASK_5, CV_32F);
    cv::Mat near = cv::Mat::zeros(field.rows, field.cols, CV_8UC1);
    const std::vector<Offset> offsets = offsetsWithin(radius + shellOutside + reach + 1);
    std::vector<std::ptrdiff_t> steps; // the offsets as steps through the cells, row by row
    steps.reserve(offsets.size());
    for (const Offset& offset : offsets)
        steps.push_back(static_cast<std::ptrdiff_t>(offset.rows) * field.cols + offset.columns);
    const uchar* edges = edgeCells.ptr<uchar>(0);
    uchar* nearCells = near.ptr<uchar>(0);
    for (int row = 0; row < field.rows; ++row) {
        const float* distances = field.ptr<float>(row);
        const float* outside = toOutside.ptr<float>(row);
        for (int column = 0; column < field.cols; ++column) {
            const double own = distances[column];
            if (!(outside[column] <= shellWidth && own > radius - shellInside && own <= radius + shellOutside))
                continue;
            // The grid's padding keeps every offset of a shell cell inside the grid.
            const std::ptrdiff_t here = static_cast<std::ptrdiff_t>(row) * field.cols + column;
            auto offset = std::lower_bound(offsets.begin(), offsets.end(), own - 1e-3,
                                           [](const Offset& o, double length) { return o.length < length; });
            for (auto k = static_cast<std::size_t>(offset - offsets.begin()); k < offsets.size() && offsets[k].length <= own + reach; ++k) {
                const std::ptrdiff_t cell = here + steps[k];
                nearCells[cell] |= edges[cell];
            }
        }
    }
    return near;
}

// The core's cells (255) among the others (0).
cv::Mat coreCells(const cv::Mat& field, double radius)
{
    cv::Mat core;
    cv::threshold(field, core, radius - coreMargin, 255, cv::THRESH_BINARY_INV);
    core.convertTo(core, CV_8UC1);
    return core;
}

// The outlines of the core, in millimetres through the cell centres: outer ones anticlockwise,
// holes clockwise.
std::vector<Polyline> coreOutlines(const Grid& grid, cv::Mat core)
{
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    cv::findContours(core, contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_SIMPLE);
    std::vector<Polyline> outlines;
    outlines.reserve(contours.size());
    for (std::size_t k = 0; k < contours.size(); ++k) {
        if (contours[k].size() < 3)
            continue; // a cell or a line of cells bounds no area
        Polyline outline;
        outline.closed = true;
        outline.points.reserve(contours[k].size());
        for (const cv::Point& point : contours[k])
            outline.points.push_back(grid.centre(point.x, point.y));
        const bool hole = hierarchy[k][3] >= 0; // two levels: holes have a parent
        if ((outline.signedArea() < 0) != hole)
            std::reverse(outline.points.begin(), outline.points.end());
        outlines.push_back(std::move(outline));
    }
    return outlines;
}

// Every run of at most this many far edges between two near ones counts as near: each end of a
// run gets a round cap of up to 128 points to stroke, far more than a few edges more cost.
constexpr std::size_t shortGap = 16;

void bridgeShortGaps(std::vector<bool>& isNear, bool closed)
{
    const std::size_t edges = isNear.size();
    const auto firstNear = std::find(isNear.begin(), isNear.end(), true);
    if (firstNear == isNear.end())
        return;
    const auto start = static_cast<std::size_t>(firstNear - isNear.begin());
    // Walk from the first near edge; on a closed path the walk wraps round to it.
    const std::size_t span = closed ? edges : edges - start;
    std::size_t lastNear = 0; // steps from the start
    for (std::size_t step = 1; step <= span; ++step) {
        const std::size_t edge = (start + step) % edges;
        if (step < span && !isNear[edge])
            continue;
        if (step == span && !closed)
            break; // an open path's far edges after its last near one lead nowhere
        if (step - lastNear - 1 <= shortGap) {
            for (std::size_t between = lastNear + 1; between < step; ++between)
                isNear[(start + between) % edges] = true;
        }
        lastNear = step;
    }
}

// A closed path whose box is at most twice the distance across one way: every point it encloses
// lies within the distance of it, so its filled inside adds nothing to its band.
bool isSmallOutline(const Path& path, double distance)
{
    if (!path.closed || path.points.size() < 3)
        return false;
    double minX = path.points.front().x, maxX = minX, minY = path.points.front().y, maxY = minY;
    for (const Point2& p : path.points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return std::min(maxX - minX, maxY - minY) <= 2 * distance;
}

struct Strokes {
    std::vector<Polyline> lines;  // drawn with the pen
    std::vector<Polyline> filled; // drawn with the pen and filled: small outlines, offset outward only
};

// The edges with a sample in a near cell, to draw: a small outline with any of them whole and
// filled, otherwise runs of consecutive ones (a path whose every edge is near stays whole, closed
// when it was).
Strokes nearStrokes(const Grid& grid, const std::vector<Path>& paths, const cv::Mat& near, double distance,
                    PointLooks& looking)
{
    Strokes strokes;
    // Near cells summed over every rectangle, so that a path with none in its box is passed by
    // without a walk along its edges: most of a busy drawing lies deep inside.
    cv::Mat nearSums;
    cv::integral(near, nearSums, CV_32S);
    const auto anyNearIn = [&](const Path& path) {
        double minX = path.points.front().x, maxX = minX, minY = path.points.front().y, maxY = minY;
        for (const Point2& p : path.points) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        const int left = std::clamp(static_cast<int>(std::floor(grid.column(minX))), 0, grid.columns - 1);
        const int right = std::clamp(static_cast<int>(std::floor(grid.column(maxX))), 0, grid.columns - 1) + 1;
        const int bottom = std::clamp(static_cast<int>(std::floor(grid.row(minY))), 0, grid.rows - 1);
        const int top = std::clamp(static_cast<int>(std::floor(grid.row(maxY))), 0, grid.rows - 1) + 1;
        return nearSums.at<int>(top, right) - nearSums.at<int>(bottom, right) - nearSums.at<int>(top, left)
                   + nearSums.at<int>(bottom, left)
               > 0;
    };
    std::vector<bool> isNear;
    for (const Path& path : paths) {
        looking.look(path.points.size() + 1);
        if (!anyNearIn(path))
            continue;
        const std::size_t edges = edgeCount(path);
        looking.look(4 * edges);
        isNear.assign(edges, false);
        bool any = false;
        for (std::size_t edge = 0; edge < edges; ++edge) {
            forEachSampleCell(grid, path.points[edge], edgeEnd(path, edge), [&](int row, int column) {
                if (near.at<uchar>(row, column))
                    isNear[edge] = true;
                return isNear[edge];
            });
            any = any || isNear[edge];
        }
        if (!any)
            continue;
        if (isSmallOutline(path, distance)) {
            strokes.filled.push_back(Polyline{path.points, true});
            continue;
        }
        bridgeShortGaps(isNear, path.closed);
        bool all = true;
        std::size_t anyFar = 0;
        for (std::size_t edge = 0; edge < edges; ++edge) {
            if (!isNear[edge]) {
                all = false;
                anyFar = edge;
            }
        }
        if (all) {
            strokes.lines.push_back(Polyline{path.points, path.closed});
            continue;
        }
        // Start after a far edge so that no run of a closed path is cut at its first point.
        const std::size_t start = path.closed ? anyFar + 1 : 0;
        Polyline run;
        for (std::size_t k = 0; k < edges; ++k) {
            const std::size_t edge = (start + k) % edges;
            if (isNear[edge]) {
                if (run.points.empty())
                    run.points.push_back(path.points[edge]);
                run.points.push_back(edgeEnd(path, edge));
            } else if (!run.points.empty()) {
                strokes.lines.push_back(std::move(run));
                run = Polyline{};
            }
        }
        if (!run.points.empty())
            strokes.lines.push_back(std::move(run));
    }
    return strokes;
}

std::optional<std::vector<Polyline>> areaWithin(const std::vector<Polyline>& polylines, double distance,
                                                ClipperAdapter::SweepBudget* budget)
{
    const auto lookAtStop = [budget] {
        if (budget)
            budget->throwIfStopped();
    };
    if (!std::isfinite(distance) || !(distance >= smallestDistance))
        return std::nullopt;
    // The steps before the sweep walk every point a few times: those walks count against the
    // budget's work, and its stop is looked at as they go.
    PointLooks looking(budget);
    std::vector<Path> paths;
    paths.reserve(polylines.size());
    for (const Polyline& polyline : polylines) {
        looking.look(polyline.points.size() + 1);
        if (polyline.points.size() < 2)
            continue;
        if (!polyline.closed && polyline.points.size() >= 3)
            return std::nullopt;
        Path path;
        path.closed = polyline.closed;
        path.points.reserve(polyline.points.size());
        for (const Point2& point : polyline.points) {
            if (std::isfinite(point.x) && std::isfinite(point.y))
                path.points.push_back(point);
        }
        if (!path.points.empty())
            paths.push_back(std::move(path));
    }
    if (paths.empty())
        return std::vector<Polyline>{};
    const std::optional<Grid> grid = gridFor(paths, distance);
    if (!grid)
        return std::nullopt;

    cv::Mat features, edgeCells, field;
    lookAtStop();
    drawFeatures(*grid, paths, features, edgeCells, looking);
    lookAtStop();
    cv::distanceTransform(features, field, cv::DIST_L2, cv::DIST_MASK_PRECISE, CV_32F);
    lookAtStop();
    const double radius = distance / grid->cell;
    const cv::Mat core = coreCells(field, radius);
    const Strokes strokes = nearStrokes(*grid, paths, nearEdgeCells(field, core, edgeCells, radius), distance, looking);
    lookAtStop();
    if (budget)
        return ClipperAdapter::drawAround(strokes.lines, strokes.filled, coreOutlines(*grid, core.clone()), distance, *budget);
    return ClipperAdapter::drawAround(strokes.lines, strokes.filled, coreOutlines(*grid, core.clone()), distance);
}

} // namespace

std::optional<std::vector<Polyline>> area(const std::vector<Polyline>& polylines, double distance)
{
    return areaWithin(polylines, distance, nullptr);
}

std::optional<std::vector<Polyline>> area(const std::vector<Polyline>& polylines, double distance,
                                          ClipperAdapter::SweepBudget& budget)
{
    return areaWithin(polylines, distance, &budget);
}

} // namespace kc::CulledOutline
