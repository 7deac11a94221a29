/*
 * Cuts a rectangle into interlocking pieces with lines that run from border to border, one for
 * each inner row and column boundary. tabEdge() makes one piece edge in unit coordinates from
 * three random numbers, and cutLines() scales, places and chains these edges. A single seeded
 * generator feeds the lines in a fixed order, so equal sizes, counts and seed give the same cuts.
 * grid() works apart from this and picks the columns and rows for a wanted number of pieces.
 */
#include "LaserCore/designs/Puzzle.h"

#include "LaserCore/base/Rounding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace kc::Puzzle {

namespace {

// Each edge has four curves and so 72 points, which the reserve calls in cutLines() count on.
constexpr int samplesPerCurve = 18;

Point2 bezier(const std::array<Point2, 4>& p, double t)
{
    const double s = 1 - t;
    return p[0] * (s * s * s) + p[1] * (3 * s * s * t) + p[2] * (3 * s * t * t) + p[3] * (t * t * t);
}

// The lines of the common core, in the rectangle's own coordinates. Each line's last point is
// set to the border exactly: (j + u) × (W ÷ cols) can miss W by a rounding step.
std::vector<Polyline> cutLines(double width, double height, int cols, int rows, std::uint64_t seed)
{
    // Counts below one are raised before they are used as divisors and in the unsigned sizes
    // below.
    cols = std::max(cols, 1);
    rows = std::max(rows, 1);
    const double pieceWidth = width / cols;
    const double pieceHeight = height / rows;
    // Shared by all lines, with three draws per edge. Swapping the two loops or adding a draw
    // would change the puzzle that a given seed makes.
    Generator generator(seed);
    std::vector<Polyline> lines;
    lines.reserve(std::size_t(rows - 1) + std::size_t(cols - 1));

    for (int i = 1; i < rows; ++i) {
        Polyline line;
        line.points.reserve(1 + std::size_t(cols) * 4 * samplesPerCurve);
        line.points.emplace_back(0, i * pieceHeight);
        for (int j = 0; j < cols; ++j) {
            for (const Point2& p : tabEdge(generator))
                line.points.emplace_back((j + p.x) * pieceWidth, (i + p.y) * pieceHeight);
        }
        line.points.back() = Point2(width, i * pieceHeight);
        lines.push_back(std::move(line));
    }
    for (int i = 1; i < cols; ++i) {
        Polyline line;
        line.points.reserve(1 + std::size_t(rows) * 4 * samplesPerCurve);
        line.points.emplace_back(i * pieceWidth, 0);
        for (int j = 0; j < rows; ++j) {
            // The roles are swapped for vertical lines: p.x runs along the height and p.y pushes
            // the tab sideways.
            for (const Point2& p : tabEdge(generator))
                line.points.emplace_back((i + p.y) * pieceWidth, (j + p.x) * pieceHeight);
        }
        line.points.back() = Point2(i * pieceWidth, height);
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace

const std::vector<int>& pieceChoices()
{
    static const std::vector<int> choices{4, 6, 9, 12, 20, 30, 48, 100};
    return choices;
}

double Generator::next()
{
    // Unsigned arithmetic wraps modulo 2^64, which is the generator's own modulus.
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    // Keeps the top 53 bits, which a double holds exactly, so the result is at least 0 and
    // strictly below 1.
    return static_cast<double>(state_ >> 11) * 0x1.0p-53;
}

std::vector<Point2> tabEdge(Generator& generator)
{
    // Separate statements fix the order of the draws, on which the shape made by a given seed
    // depends.
    const double r1 = generator.next();
    const double r2 = generator.next();
    const double r3 = generator.next();
    // The factor lies from 0.9 to just under 1.1, which keeps the tab height between 0.216 and
    // 0.264 of a piece, and the centre stays within 0.46 to 0.54.
    const double d = 0.9 + 0.2 * r3;           // size factor
    const double g = (r1 < 0.5 ? 0.24 : -0.24) * d; // tab height, its sign the side
    const double c = 0.5 + 0.08 * (r2 - 0.5);  // tab centre along the edge
    const double e = 0.07 * d;                 // half the neck
    const double w = 0.13 * d;                 // half the head

    // Each curve starts where the one before it ends. The edge as a whole goes from (0, 0) to (1,
    // 0), so that edges can be chained.
    const std::array<std::array<Point2, 4>, 4> curves{{
        {{{0, 0}, {0.6 * c, 0}, {c - e + 0.02, 0.05 * g}, {c - e, 0.35 * g}}},
        {{{c - e, 0.35 * g}, {c - e - 0.04, 0.6 * g}, {c - w, g}, {c, g}}},
        {{{c, g}, {c + w, g}, {c + e + 0.04, 0.6 * g}, {c + e, 0.35 * g}}},
        {{{c + e, 0.35 * g}, {c + e - 0.02, 0.05 * g}, {0.4 + 0.6 * c, 0}, {1, 0}}},
    }};
    std::vector<Point2> points;
    points.reserve(curves.size() * samplesPerCurve);
    for (const auto& curve : curves) {
        // Starts at 1 because t = 0 repeats the previous curve's last point; the first point of a
        // line is added by cutLines().
        for (int k = 1; k <= samplesPerCurve; ++k)
            points.push_back(bezier(curve, double(k) / samplesPerCurve));
    }
    return points;
}

Grid grid(int pieces, double width, double height, double minPiece)
{
    // Written as a negation so that a size that is not a number also gives the default grid.
    if (!(width > 0) || !(height > 0))
        return {};
    const int wanted = pieces < 2 ? 1 : pieces;
    Grid best;
    double bestCost = std::numeric_limits<double>::infinity();
    bool first = true;
    for (int cols = 1; cols <= wanted; ++cols) {
        const int rows = std::max(1, saturatingRound<int>(double(wanted) / cols));
        // Zero for square pieces, and the same for 2:1 as for 1:2. The miss below is relative to
        // the wanted count and weighs four times. For 12 pieces on 400 × 300, 4 columns and 3 rows
        // cost nothing.
        const double shape = std::abs(std::log((width / cols) / (height / rows)));
        const double miss = 4.0 * std::abs(double(cols) * rows - wanted) / wanted;
        const double cost = shape + miss;
        // The flag accepts the first candidate even if its cost is infinite or not a number. On
        // equal costs the earlier one, with fewer columns, stays.
        if (first || cost < bestCost) {
            best = {cols, rows};
            bestCost = cost;
            first = false;
        }
    }
    // Each axis shrinks by itself, so the final count can fall below the wanted one. A width of
    // 100 with 10 columns and a minimum of 15 ends at 6 columns, each about 16.7 wide.
    while (best.cols > 1 && width / best.cols < minPiece)
        --best.cols;
    while (best.rows > 1 && height / best.rows < minPiece)
        --best.rows;
    return best;
}

std::vector<Polyline> jigsawCuts(double width, double height, int cols, int rows, std::uint64_t seed)
{
    return cutLines(width, height, cols, rows, seed);
}

std::vector<Polyline> jigsawCuts(double size, int pieces, std::uint64_t seed)
{
    // Here pieces counts along one side, so 4 makes a 4 × 4 puzzle.
    return jigsawCuts(size, size, pieces, pieces, seed);
}

std::vector<Polyline> pictureCuts(const Rect& rect, int cols, int rows, std::uint64_t seed)
{
    // Makes the width and height positive, so that the lines, drawn from zero, only need shifting
    // to the lower corner.
    const Rect r = rect.standardised();
    std::vector<Polyline> result;
    result.push_back(Polyline{{{r.minX(), r.minY()}, {r.maxX(), r.minY()}, {r.maxX(), r.maxY()}, {r.minX(), r.maxY()}},
                              true});
    for (Polyline& line : cutLines(r.width, r.height, cols, rows, seed)) {
        for (Point2& point : line.points)
            point = point + Point2(r.minX(), r.minY());
        result.push_back(std::move(line));
    }
    return result;
}

} // namespace kc::Puzzle
