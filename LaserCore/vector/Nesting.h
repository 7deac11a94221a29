#pragma once

#include "LaserCore/geometry/Point2.h"
#include "LaserCore/geometry/Polyline.h"
#include "LaserCore/geometry/Rect.h"
#include "LaserCore/vector/ClipperAdapter.h"

#include <vector>

// Packing pieces onto a rectangular sheet as close together as their shapes allow: every
// orientation of every piece becomes a cell mask, and a greedy first fit places the largest piece
// first, in the lowest row first. Pure value code; runs may proceed on any threads at once.
namespace kc::Nesting {

// One piece: its outlines in millimetres, closed or open.
struct Piece {
    std::vector<Polyline> paths;
};

struct Options {
    Rect sheet;                                          // the area to pack into (mm)
    double gap = 2.0;                                    // mm between pieces and from the edges
    std::vector<double> rotations{0.0, 90.0, 180.0, 270.0}; // degrees tried, in this order
    bool fillWithCopies = false;                         // fill what is left with copies
    double resolution = 0;                               // cell size (mm); 0 or less: automatic
    int maxCopies = 500;                                 // copies added in all, over all pieces
    // Outlines (mm) already on the sheet, closed ones filled like a piece's: nothing is placed
    // within the gap of them.
    std::vector<Polyline> obstacles;

    Options() = default;
    explicit Options(const Rect& sheet_) : sheet(sheet_) {}
};

// Where one piece, or one copy of it, goes: turned by `rotation` degrees about `center` (the
// middle of its bounds before turning), then moved by `offset`.
struct Placement {
    int piece = 0;
    double rotation = 0;
    Point2 center;
    Point2 offset;

    bool operator==(const Placement&) const = default;

    // Where a point of the piece lies on the sheet.
    Point2 apply(Point2 point) const;
};

struct Result {
    std::vector<Placement> placements; // in the order made; copies repeat their piece's index
    std::vector<int> unplaced;         // ascending

    bool operator==(const Result&) const = default;
};

// Every index from 0 to pieces.size() − 1 ends up in at least one placement or in `unplaced`,
// never both. Never fails: a sheet without area, a piece without points, an empty rotation list
// or a piece too large for any raster leave pieces unplaced. A negative gap packs as 0.
Result pack(const std::vector<Piece>& pieces, const Options& options);

// For pieces whose outlines lie where the pieces are now, of which those that are not placed stay
// there: a piece left out becomes an obstacle for the others, and the pieces still to place are
// packed again until no more is left out. No placement comes within the gap of a piece left where
// it is. Placements keep the order of `pack`; indices are those of `pieces`.
Result packLeavingOthersInPlace(const std::vector<Piece>& pieces, const Options& options);

// The same runs within `budget`, with the same results: the points and cells of every raster,
// every obstacle stamped and every position tried against the sheet are taken from it as they
// come (a unit each). Throws ClipperAdapter::TooMuchWork once the run would pass it, and
// Cancelled once its stop is requested.
Result pack(const std::vector<Piece>& pieces, const Options& options, ClipperAdapter::SweepBudget& budget);
Result packLeavingOthersInPlace(const std::vector<Piece>& pieces, const Options& options,
                                ClipperAdapter::SweepBudget& budget);

} // namespace kc::Nesting
