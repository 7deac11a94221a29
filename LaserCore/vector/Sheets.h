#pragma once

#include "LaserCore/geometry/Polyline.h"

#include <QHashFunctions>
#include <QString>
#include <QUuid>

#include <cstddef>
#include <map>
#include <vector>

// The geometry of stacked-sheet designs: sheets of material glued on top of each other, sheet 1
// at the back. Checks that every part of a sheet has material under it, the cut outline of a
// sheet, and the sheets of a layered picture. Outlines are in bed millimetres, areas in mm².
// Values in, values out: no state, safe on any thread.
namespace kc::Sheets {

// One piece of a stacked design: a design item on a sheet.
struct Piece {
    QUuid id;
    QString name;               // used in messages
    int sheet = 0;              // 1 = back
    std::vector<Polyline> paths; // the item's outline on the bed

    bool operator==(const Piece&) const = default;
};

// One problem found in a stacked design.
struct Issue {
    enum class Kind {
        nothingUnder, // a part is not carried by the sheet below
        loose,        // the sheet falls apart into separate parts
    };

    int sheet = 0;
    Kind kind = Kind::nothingUnder;
    std::vector<QUuid> itemIDs; // the items concerned; may be empty
    QString message;            // shown to the user

    bool operator==(const Issue&) const = default;
};

inline std::size_t qHash(Issue::Kind kind, std::size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(kind), seed);
}

// One sheet of a layered picture: what it is cut along and the area of the picture engraved on it.
struct PictureSheet {
    int sheet = 0;                 // 1 = back
    std::vector<Polyline> cut;     // closed outlines
    std::vector<Polyline> engrave; // closed outlines

    bool operator==(const PictureSheet&) const = default;
};

// A part counts only when its filled area is above this.
inline constexpr double leastPartArea = 0.5;
// A part needs this share of its area carried by the sheet below ...
inline constexpr double leastCarried = 0.5;
// ... and below this share it has "nothing" under it rather than "too little".
inline constexpr double nothingCarried = 0.05;

// Two kinds of problem, by sheet number ascending; within a sheet the parts without enough
// material under them on the sheet below, in part order, then one issue when the sheet comes
// off the laser in several separate parts.
std::vector<Issue> check(const std::vector<Piece>& pieces);

// The closed outlines of the union of all the pieces' paths (one shape per piece).
std::vector<Polyline> outline(const std::vector<Piece>& pieces);

// The sheets of a layered picture, back first: sheet 1 is cut along the back's area, every front
// that overlaps it by more than `leastPartArea` is a sheet in front, cut along its part of the
// back. Each sheet is engraved where it stays visible plus `overlap` mm under the edges of every
// sheet in front of it. Empty when the back has no area.
std::vector<PictureSheet> layeredPicture(const std::vector<Polyline>& back,
                                         const std::vector<std::vector<Polyline>>& fronts, double overlap);

// The pieces by sheet number, in input order within a sheet.
std::map<int, std::vector<Piece>> piecesBySheet(const std::vector<Piece>& pieces);

// The separate parts of one sheet's pieces, in reading order (rows from the top, each left to
// right): the outer outline first, then its holes. Parts of `leastPartArea` or less are left out.
std::vector<std::vector<Polyline>> parts(const std::vector<Piece>& pieces);

// The area the closed polylines fill: each adds its area when an even number of the others
// (closed, three points or more, not the same points) hold its first point, else takes it away.
// Open polylines add nothing.
double filledArea(const std::vector<Polyline>& part);

// The pieces with a point inside the part's outer outline (its first polyline), in input order;
// none for an empty part or one whose outer outline has fewer than three points.
std::vector<Piece> piecesTouching(const std::vector<Polyline>& part, const std::vector<Piece>& pieces);

} // namespace kc::Sheets
