/*
 * Packs outlines onto a rectangular sheet by rasterising them into cell masks and putting them,
 * largest first, at the free position with the lowest row, then the lowest column. Obstacles are
 * stamped into the sheet's mask first; a search with a mask grown by the gap then finds where each
 * piece's ungrown mask is stamped. Every orientation remembers how far its search has come, which
 * holds only while the sheet gains cells and never loses any. Leaving misfits where they lie means
 * packing again from an empty sheet with them as obstacles, until the rest all fit. One work
 * budget is shared by all these steps.
 */
#include "LaserCore/vector/Nesting.h"

#include "LaserCore/vector/NestingMask.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>

namespace kc::Nesting {

namespace {

using ClipperAdapter::SweepBudget;

// One distinct orientation of a piece.
struct Shape {
    double rotation = 0;
    Mask mask;
    Mask tested;          // `mask` grown by the gap: what is tried against the sheet
    bool placeable = true; // false when `tested` could never lie inside the sheet (never built)
    Point2 origin;        // where cell (0, 0) of `mask` starts
    // Every position before this one has collided on the sheet, which only ever fills up.
    Mask::Cell resume;
    // Set when a search with no upper limit found nothing. As the sheet only fills up, this
    // orientation is then skipped for the rest of the run, copies included.
    bool exhausted = false;
};

// Stands at the same index as its piece. Empty `shapes` means that no orientation could be
// rasterised; one that is merely too large for the sheet is still listed. The shapes carry their
// search state from one placing to the next, so copies go on where the piece itself stopped.
struct Prepared {
    // Middle of the unturned piece's bounds. It is passed on in the placement, so that
    // `Placement::apply` turns about the same point as the masks were turned about.
    Point2 center;
    std::vector<Shape> shapes;
};

// Has to stay the same turn as in `Placement::apply`, or the placed outline would not lie on the
// cells that were reserved for it.
Point2 turned(Point2 p, Point2 center, double c, double s)
{
    const Point2 d = p - center;
    return {center.x + d.x * c - d.y * s, center.y + d.x * s + d.y * c};
}

bool finite(Point2 p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// Row by row order, the one in which positions are preferred: row 1, column 9 comes before row 2,
// column 0.
bool before(Mask::Cell a, Mask::Cell b)
{
    return a.row < b.row || (a.row == b.row && a.column < b.column);
}

std::uint64_t nestingPointsOf(const std::vector<Polyline>& outlines)
{
    std::uint64_t count = 0;
    for (const Polyline& outline : outlines)
        count += outline.points.size();
    return count;
}

// Builds one shape per rotation that gives a new mask, in the order of `options.rotations`;
// `bestPosition` relies on that order for ties. Work is counted in the budget ahead of each costly
// step.
Prepared prepare(const Piece& piece, const Options& options, double cell, std::int64_t g,
                 std::int64_t sheetColumns, std::int64_t sheetRows, SweepBudget& budget)
{
    Prepared prepared;
    const std::uint64_t points = nestingPointsOf(piece.paths);
    budget.spend(points);
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
    for (const Polyline& outline : piece.paths) {
        for (const Point2& p : outline.points) {
            if (!finite(p))
                continue;
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
    }
    if (minX > maxX)
        return prepared; // no point: no orientation
    // Adding half the difference, rather than halving a sum, keeps the middle finite for huge
    // coordinates of the same sign.
    prepared.center = {minX + (maxX - minX) / 2, minY + (maxY - minY) / 2};

    for (const double angle : options.rotations) {
        const double theta = angle * std::numbers::pi / 180;
        const double c = std::cos(theta);
        const double s = std::sin(theta);
        budget.spend(points);
        bool allFinite = true;
        std::vector<Polyline> turnedPaths = mapPoints(piece.paths, [&](Point2 p) {
            // Points that were not finite to begin with pass through and are ignored later. Only a
            // finite point that overflows while turning rules the rotation out.
            const Point2 q = finite(p) ? turned(p, prepared.center, c, s) : p;
            if (finite(p) && !finite(q))
                allFinite = false;
            return q;
        });
        if (!allFinite)
            continue; // coordinates beyond what a raster can hold
        Point2 origin{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
        Point2 maxCorner{-origin.x, -origin.y};
        for (const Polyline& outline : turnedPaths) {
            for (const Point2& p : outline.points) {
                if (!finite(p))
                    continue;
                origin = {std::min(origin.x, p.x), std::min(origin.y, p.y)};
                maxCorner = {std::max(maxCorner.x, p.x), std::max(maxCorner.y, p.y)};
            }
        }
        const auto [w, h] = rasterExtent(maxCorner, origin, cell);
        // Written as a negated comparison so that a product that is not a number is refused too.
        // It must come before the cast of `w * h` below, which needs a value in range.
        if (!(w * h <= maxMaskCells))
            continue; // far larger than any sheet grid: it could never be placed
        budget.spend(points + std::uint64_t(w * h));
        Mask mask = rasterize(turnedPaths, origin, cell);
        // Equal masks collide at the same positions, so trying the second would only cost time.
        // The earlier angle stays.
        const bool seen = std::any_of(prepared.shapes.begin(), prepared.shapes.end(),
                                      [&](const Shape& shape) { return shape.mask == mask; });
        if (seen)
            continue;
        Shape shape;
        shape.rotation = angle;
        shape.origin = origin;
        // A grown mask wider or taller than the sheet can never fit, so it is not built.
        shape.placeable = double(mask.width) + 2.0 * double(g) <= double(sheetColumns)
            && double(mask.height) + 2.0 * double(g) <= double(sheetRows);
        // With a gap of 4 cells and a sheet 300 columns wide, a mask of 292 columns still passes
        // (292 + 8 = 300), while one of 293 does not.
        if (shape.placeable) {
            budget.spend(std::uint64_t((w + 2.0 * double(g)) * (h + 2.0 * double(g))));
            shape.tested = mask.dilated(g);
        }
        shape.mask = std::move(mask);
        prepared.shapes.push_back(std::move(shape));
    }
    return prepared;
}

// The best position of any orientation (lowest row, then lowest column, earlier orientation on a
// tie) and which orientation it belongs to.
std::optional<std::pair<std::size_t, Mask::Cell>> bestPosition(const Mask& sheet, std::vector<Shape>& shapes,
                                                                 SweepBudget& budget)
{
    std::optional<std::pair<std::size_t, Mask::Cell>> best;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        Shape& shape = shapes[i];
        if (!shape.placeable || shape.exhausted)
            continue;
        // A later orientation has to beat the best position so far, so its search ends there. This
        // is what gives a tie to the earlier orientation.
        const std::optional<Mask::Cell> limit = best ? std::optional(best->second) : std::nullopt;
        std::uint64_t tried = 0;
        const std::optional<Mask::Cell> found = sheet.firstFitBetween(shape.tested, shape.resume, limit, &tried);
        budget.spend(tried);
        if (found) {
            // The found position itself is kept, not the one after it: another orientation may
            // still win this round, and then this position has not been used and may still be
            // free.
            shape.resume = *found;
            best = {i, *found};
        } else if (limit) {
            // The resume position may already lie past the limit from an earlier search. It must
            // not move back, or positions known to collide would be tried again.
            if (before(shape.resume, *limit))
                shape.resume = *limit; // everything before the limit collided
        } else {
            shape.exhausted = true;
        }
    }
    return best;
}

// Sets the sheet cells an obstacle outline covers where it lies, rasterised on the sheet's own
// grid. An outline too large for a raster blocks the whole of its bounds on the sheet instead.
void stampObstacle(Mask& sheet, const Polyline& outline, const Rect& sheetRect, double cell, SweepBudget& budget)
{
    budget.spend(outline.points.size());
    Point2 minCorner{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    Point2 maxCorner{-minCorner.x, -minCorner.y};
    for (const Point2& p : outline.points) {
        if (!finite(p))
            continue;
        minCorner = {std::min(minCorner.x, p.x), std::min(minCorner.y, p.y)};
        maxCorner = {std::max(maxCorner.x, p.x), std::max(maxCorner.y, p.y)};
    }
    // The comparisons are strict, so an outline that just touches the sheet's edge goes on to be
    // rasterised.
    if (minCorner.x > maxCorner.x || maxCorner.x < sheetRect.minX() || maxCorner.y < sheetRect.minY()
        || minCorner.x > sheetRect.maxX() || minCorner.y > sheetRect.maxY())
        return; // no point, or off the sheet
    // Rounding down to a whole cell lines the raster up with the sheet's cells. With the sheet at
    // x = 10, cells of 0.5 and an outline starting at 11.3, the column is floor(2.6) = 2 and the
    // raster starts at x = 11. The result is negative for an outline that begins left of or below
    // the sheet.
    const double firstColumn = std::floor((minCorner.x - sheetRect.x) / cell);
    const double firstRow = std::floor((minCorner.y - sheetRect.y) / cell);
    const Point2 origin{sheetRect.x + firstColumn * cell, sheetRect.y + firstRow * cell};
    const auto [w, h] = rasterExtent(maxCorner, origin, cell);
    // The cells looked at: those of the raster, or those of the sheet that the bounds block.
    budget.spend(std::uint64_t(std::min(w * h, double(sheet.width) * double(sheet.height))));
    if (w * h <= maxMaskCells) {
        sheet.stamp(rasterize({outline}, origin, cell), std::int64_t(firstColumn), std::int64_t(firstRow));
        return;
    }
    // Clamps while the value is still a double, since converting one beyond the integer's range is
    // undefined.
    const auto clampedCell = [](double value, std::int64_t size) {
        return std::int64_t(std::clamp(value, 0.0, double(size)));
    };
    // One past the last blocked column. Continuing the numbers above, an outline ending at x =
    // 12.2 gives ceil(4.4) = 5, so columns 2 to 4 are blocked.
    const std::int64_t lastColumn = clampedCell(std::ceil((maxCorner.x - sheetRect.x) / cell), sheet.width);
    const std::int64_t lastRow = clampedCell(std::ceil((maxCorner.y - sheetRect.y) / cell), sheet.height);
    for (std::int64_t row = clampedCell(firstRow, sheet.height); row < lastRow; ++row) {
        for (std::int64_t column = clampedCell(firstColumn, sheet.width); column < lastColumn; ++column)
            sheet.set(column, row);
    }
}

} // namespace

// The offset is added after the turn, so it is a plain shift in sheet coordinates and does not
// depend on the angle.
Point2 Placement::apply(Point2 point) const
{
    const double theta = rotation * std::numbers::pi / 180;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const Point2 d = point - center;
    return {center.x + d.x * c - d.y * s + offset.x, center.y + d.x * s + d.y * c + offset.y};
}

Result pack(const std::vector<Piece>& pieces, const Options& options)
{
    SweepBudget unlimited(SweepBudget::unlimited);
    return pack(pieces, options, unlimited);
}

Result packLeavingOthersInPlace(const std::vector<Piece>& pieces, const Options& options)
{
    SweepBudget unlimited(SweepBudget::unlimited);
    return packLeavingOthersInPlace(pieces, options, unlimited);
}

// Obstacles, then the pieces by falling size, then copies if asked for. Indices in the result
// refer to `pieces`, and a copy carries the index of the piece it repeats.
Result pack(const std::vector<Piece>& pieces, const Options& options, SweepBudget& budget)
{
    Result result;
    const Rect& sheetRect = options.sheet;
    auto everyPieceUnplaced = [&] {
        result.placements.clear();
        result.unplaced.clear();
        for (std::size_t i = 0; i < pieces.size(); ++i)
            result.unplaced.push_back(int(i));
        return result;
    };
    if (!(sheetRect.width > 0) || !(sheetRect.height > 0) || pieces.empty() || sheetRect.isNull())
        return everyPieceUnplaced();

    // Without a positive resolution the longer side is split into 300 cells, but none smaller than
    // 0.5: a 600 by 400 sheet gets cells of 2, a 90 by 60 one gets 0.5 instead of 0.3.
    const double cell = options.resolution > 0 ? options.resolution
                                               : std::max(std::max(sheetRect.width, sheetRect.height) / 300, 0.5);
    // A partial cell at the far edge is dropped, so no piece can reach past the sheet: a width of
    // 100.3 with cells of 0.5 gives 200 columns.
    const double columns = std::floor(sheetRect.width / cell);
    const double rows = std::floor(sheetRect.height / cell);
    // Keeps both casts to 64-bit integers defined and the product of the two sides within their
    // range.
    constexpr double maxSide = double(std::numeric_limits<std::int32_t>::max());
    if (!std::isfinite(cell) || !std::isfinite(sheetRect.x) || !std::isfinite(sheetRect.y)
        || !(columns <= maxSide) || !(rows <= maxSide))
        return everyPieceUnplaced();
    Mask sheet{std::int64_t(columns), std::int64_t(rows)};
    for (const Polyline& outline : options.obstacles)
        stampObstacle(sheet, outline, sheetRect, cell, budget);

    // A gap wider than the sheet lets nothing fit; it is kept just past the sheet's size so that
    // no grown mask is ever built from it.
    double gapCells = std::ceil(std::max(options.gap, 0.0) / cell);
    // A gap that is not a number also ends up here. A usual one is rounded up, so 1.2 with cells
    // of 0.5 becomes 3 cells, and a negative one counts as 0.
    if (!(gapCells <= columns + rows))
        gapCells = columns + rows + 1;
    const std::int64_t g = std::int64_t(gapCells);

    std::vector<Prepared> prepared;
    prepared.reserve(pieces.size());
    for (const Piece& piece : pieces)
        prepared.push_back(prepare(piece, options, cell, g, sheet.width, sheet.height, budget));

    // Size in covered cells of the first orientation kept, used only to order the pieces; 0 when
    // there is none.
    std::vector<std::int64_t> area(pieces.size(), 0);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (!prepared[i].shapes.empty())
            area[i] = prepared[i].shapes.front().mask.count();
    }
    std::vector<int> order(pieces.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    // Large pieces go first, while the sheet is emptiest. The stable sort keeps pieces of equal
    // size in their input order, so the result is repeatable.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return area[std::size_t(a)] > area[std::size_t(b)]; });

    auto place = [&](int index) {
        Prepared& piece = prepared[std::size_t(index)];
        const auto best = bestPosition(sheet, piece.shapes, budget);
        if (!best)
            return false;
        const Shape& shape = piece.shapes[best->first];
        // The position found is that of the grown mask, which starts `g` cells before the piece on
        // both axes: column 7 with a gap of 3 puts the piece at column 10. Stamping the ungrown
        // mask keeps the gap between two pieces from counting twice.
        const std::int64_t x = best->second.column + g;
        const std::int64_t y = best->second.row + g;
        sheet.stamp(shape.mask, x, y);
        // The offset moves the turned piece's raster origin onto the corner of its cell. For
        // column 10, cells of 0.5, a sheet at x = 0 and an origin at x = -3, it is 5 + 3 = 8.
        result.placements.push_back(Placement{index, shape.rotation, piece.center,
                                              {double(x) * cell + sheetRect.x - shape.origin.x,
                                               double(y) * cell + sheetRect.y - shape.origin.y}});
        return true;
    };

    for (const int index : order) {
        if (prepared[std::size_t(index)].shapes.empty())
            continue;
        if (!place(index))
            result.unplaced.push_back(index);
    }
    // These were skipped above, so each is reported once.
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (prepared[i].shapes.empty())
            result.unplaced.push_back(int(i));
    }

    if (options.fillWithCopies) {
        std::vector<bool> unplaced(pieces.size(), false);
        for (const int index : result.unplaced)
            unplaced[std::size_t(index)] = true;
        std::vector<int> candidates;
        for (const int index : order) {
            if (!unplaced[std::size_t(index)])
                candidates.push_back(index);
        }
        int copies = 0;
        // Each round tries one copy of every candidate, largest first, so copies are spread over
        // the pieces. One that fails drops out for good, as the sheet only gets fuller. With three
        // pieces that keep fitting and a limit of 5, the rounds add 3 and then 2.
        while (copies < options.maxCopies && !candidates.empty()) {
            std::vector<int> next;
            for (const int index : candidates) {
                if (copies >= options.maxCopies)
                    break;
                if (place(index)) {
                    ++copies;
                    next.push_back(index);
                }
            }
            candidates = std::move(next);
        }
    }

    std::sort(result.unplaced.begin(), result.unplaced.end());
    return result;
}

// A piece that finds no place stays where it is and may cover room already given to others, so
// everything still to be placed is packed anew around it. All rounds draw on the same budget.
Result packLeavingOthersInPlace(const std::vector<Piece>& pieces, const Options& options, SweepBudget& budget)
{
    // Copies come after every piece has its place, so they are made only in the last run.
    Options run = options;
    run.fillWithCopies = false;
    std::vector<int> remaining(pieces.size());
    for (std::size_t i = 0; i < remaining.size(); ++i)
        remaining[i] = int(i);
    std::vector<int> leftOut;
    // Position k in the subset is `remaining[k]`, and the result's indices count in the subset.
    // They must be translated with the same `remaining` that the run used.
    auto packRemaining = [&](const Options& runOptions) {
        std::vector<Piece> subset;
        subset.reserve(remaining.size());
        for (const int index : remaining)
            subset.push_back(pieces[std::size_t(index)]);
        return pack(subset, runOptions, budget);
    };

    Result last = packRemaining(run);
    // Each round leaves at least one more piece where it is, so the rounds end.
    while (!last.unplaced.empty()) {
        std::vector<bool> unplaced(remaining.size(), false);
        for (const int k : last.unplaced) {
            unplaced[std::size_t(k)] = true;
            // If `remaining` is {0, 2, 3, 4}, an unplaced k of 1 means piece 2. The list is
            // replaced only after this loop.
            const int index = remaining[std::size_t(k)];
            leftOut.push_back(index);
            const std::vector<Polyline>& paths = pieces[std::size_t(index)].paths;
            run.obstacles.insert(run.obstacles.end(), paths.begin(), paths.end());
        }
        std::vector<int> stillToPlace;
        for (std::size_t k = 0; k < remaining.size(); ++k) {
            if (!unplaced[k])
                stillToPlace.push_back(remaining[k]);
        }
        remaining = std::move(stillToPlace);
        // With nothing left, the run returns an empty result and the loop ends.
        last = packRemaining(run);
    }
    // The pieces take the same places as in the previous run, because copies are tried only after
    // them, so nothing new can be left out here.
    if (options.fillWithCopies && !remaining.empty()) {
        run.fillWithCopies = true;
        last = packRemaining(run);
    }

    Result result;
    result.placements = std::move(last.placements);
    // Covers the copies too, as they carry subset indices like the pieces they repeat.
    for (Placement& placement : result.placements)
        placement.piece = remaining[std::size_t(placement.piece)];
    result.unplaced = std::move(leftOut);
    std::sort(result.unplaced.begin(), result.unplaced.end());
    return result;
}

} // namespace kc::Nesting
