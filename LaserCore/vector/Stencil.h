#pragma once

#include "LaserCore/geometry/Polyline.h"
#include "LaserCore/vector/ClipperAdapter.h"

#include <optional>
#include <vector>

// Stencil bridges. Cut out of a sheet, the openings of a design fall out; material enclosed by an
// opening (the middle of an O, an A or an 8) would fall out with them. Those pieces are islands,
// and a bridge is a narrow bar of uncut material that ties an island across its opening to the
// material beyond. All functions are pure.
namespace kc::Stencil {

// One bridge candidate.
struct Bridge {
    Polyline bar;        // closed rectangle of four corners, anticlockwise
    double length = 0;   // mm: the gap the bar spans, along its centre line
    bool outside = false; // its far end lands on material that is not an island

    bool operator==(const Bridge&) const = default;
};

// The bar of a search upwards (+y), before it is turned back into its own direction.
struct Candidate {
    double minX = 0;
    double maxX = 0;
    double minY = 0;
    double maxY = 0;
    double length = 0;
    bool outside = false;

    bool operator==(const Candidate&) const = default;
};

struct WidthRange {
    double lower;
    double upper;
};

inline constexpr double defaultWidth = 1.5;             // mm
inline constexpr WidthRange widthRange{0.5, 5.0};       // mm, both ends allowed
inline constexpr int defaultPerHole = 2;

// The width a search uses: clamped into widthRange, defaultWidth when it is not a number.
double usableWidth(double width);

// Indices (into `outlines`) of the closed outlines that are islands: their first point lies inside
// an odd number of the other closed outlines. In list order.
std::vector<int> holes(const std::vector<Polyline>& outlines);

// The same within `budget`: the outlines and points it looks at count against its work, and its
// stop is looked at as it goes. Throws ClipperAdapter::TooMuchWork past the budget and Cancelled
// once the stop is requested.
std::vector<int> holes(const std::vector<Polyline>& outlines, ClipperAdapter::SweepBudget& budget);

// The number of islands.
int holeCount(const std::vector<Polyline>& outlines);
int holeCount(const std::vector<Polyline>& outlines, ClipperAdapter::SweepBudget& budget);

// Heights where the outlines (each taken as closed) cross the vertical line at x, ascending. An
// edge crosses when one end lies at or left of x and the other right of it (P.x ≤ x < Q.x either
// way round), so a vertex on the line is counted once. Heights that are not numbers are left out.
std::vector<double> crossings(const std::vector<std::vector<Point2>>& outlines, double x);

// The bar that ties island `hole` (an index into `outlines`, the points of every closed outline)
// upwards to the material beyond its opening, `holes` being the indices of all islands; nothing
// when the island is narrower than 1e-6 mm, or nothing lies above it to tie it to. `width` is
// used as given.
std::optional<Candidate> bridgeCandidate(const std::vector<std::vector<Point2>>& outlines, int hole,
                                         const std::vector<int>& holes, double width);

// The bars chosen for every island of `outlines`, island by island: with perHole 1 or less the one
// shortest bar (the vertical one unless it is more than 1.5 times as long, one that reaches
// material outside every island preferred); with 2 or more a pair of opposite bars.
std::vector<Polyline> bridges(const std::vector<Polyline>& outlines, double width, int perHole);
// The same within `budget`: the search looks along three lines through every point for each
// island and direction, so that work is counted before the search starts, and the stop is looked
// at island by island. Throws ClipperAdapter::TooMuchWork past the budget and Cancelled once the
// stop is requested.
std::vector<Polyline> bridges(const std::vector<Polyline>& outlines, double width, int perHole,
                              ClipperAdapter::SweepBudget& budget);

} // namespace kc::Stencil

namespace kc::PathOps {

// The outlines with bridge bars cut out of their openings, ready to cut, then the input's open
// lines. Text is welded first (overlapping letters merge); anything else is read with the
// even-odd rule, so every inner outline is a hole. Islands left loose by the first bars (one tied
// only to another island) get one more bar a round, for at most four rounds. With no closed
// outline, the input unchanged; input the clipper cannot represent gives nothing.
std::vector<Polyline> stencil(const std::vector<Polyline>& outlines, double width, int perHole, bool text);
// The same within `budget` (see PathOps.h): throws ClipperAdapter::TooMuchWork past it and
// Cancelled once its stop is requested, looked at between the rounds too.
std::vector<Polyline> stencil(const std::vector<Polyline>& outlines, double width, int perHole, bool text,
                              ClipperAdapter::SweepBudget& budget);

} // namespace kc::PathOps
