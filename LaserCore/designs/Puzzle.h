#pragma once

#include "LaserCore/geometry/Point2.h"
#include "LaserCore/geometry/Polyline.h"
#include "LaserCore/geometry/Rect.h"

#include <cstdint>
#include <vector>

// Jigsaw cut lines for a rectangle: how many columns and rows suit a wanted piece count, and the
// lines between the pieces, each edge carrying one tab drawn from a seeded generator, so that
// one seed always gives the same puzzle. Coordinates are mm with y away from the user.
namespace kc::Puzzle {

// The piece counts offered to the user.
const std::vector<int>& pieceChoices();

// The smallest piece side (mm) a puzzle over a picture or the material asks for.
inline constexpr double minPieceMM = 15.0;

struct Grid {
    int cols = 1;
    int rows = 1;
    bool operator==(const Grid&) const = default;
};

// The columns and rows closest to `pieces` square-ish pieces of a width × height rectangle, then
// narrowed until no piece is below `minPiece` (unless one column or row remains).
Grid grid(int pieces, double width, double height, double minPiece);

// The rectangle's border (closed, from its minimum corner anticlockwise), then the horizontal
// cut lines from the bottom up, then the vertical ones from the left, all on the bed.
std::vector<Polyline> pictureCuts(const Rect& rect, int cols, int rows, std::uint64_t seed);

// The cut lines of a width × height rectangle at the origin, without a border: horizontal lines
// first, then vertical. Counts below 1 count as 1.
std::vector<Polyline> jigsawCuts(double width, double height, int cols, int rows, std::uint64_t seed);
// A square of side `size` cut into pieces × pieces.
std::vector<Polyline> jigsawCuts(double size, int pieces, std::uint64_t seed);

// The Celtic Dara knot, in mm about its centre, spanning −60 … 60 on both axes: its twelve
// interlaced bands (the three bands of one quarter, smallest first, then the same turned by one,
// two and three quarter turns anticlockwise) and the four tips between them, all closed.
std::vector<Polyline> daraPieces();
std::vector<Polyline> daraTips();

// The tab generator: Knuth's MMIX linear congruential generator on 64 bits, each draw the upper
// 53 bits of the advanced state as a number in [0, 1). Every seed, 0 included, is valid.
class Generator {
public:
    explicit Generator(std::uint64_t seed) : state_(seed) {}
    double next();
    std::uint64_t state() const { return state_; }

private:
    std::uint64_t state_;
};

// Points along one edge between two pieces, in edge units (u along the edge from 0 to 1, v
// across it): three draws (side, position, size), then four cubic curves sampled at 18 points
// each. The start point (0, 0) is left out; the last point is (1, 0).
std::vector<Point2> tabEdge(Generator& generator);

} // namespace kc::Puzzle
