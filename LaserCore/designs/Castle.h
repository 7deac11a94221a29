#pragma once

#include "LaserCore/geometry/Polyline.h"

#include <QString>

#include <optional>
#include <vector>

// A press-fit castle cut from thin sheet: four towers of four finger-jointed panels with
// battlements, four crenellated walls whose end tabs push into the towers' slots (one with a
// gate lattice) and, in the small kit, a keep built like a larger tower. Pieces are outlines in
// mm, y up, laid out in rows on square sheets; turning them into designs is the caller's job.
namespace kc::Castle {

// What a kit is made of, in mm. Buildable when `towerParts` and `fingers` are at least 1,
// `merlon` is above 0 and `bar` is at most 0.4 × `wallLength`; besides, every length must be
// finite, `lattice` above 0 and `bar` not below 0, and no panel may need more than
// `maxDivisions` columns or rows (or gate openings).
struct Size {
    struct Keep {
        double width = 0;
        double height = 0;
        bool operator==(const Keep&) const = default;
    };

    double sheet = 0;          // stock thickness: finger column width and wall tab length
    double towerWidth = 0;
    double towerHeight = 0;    // battlements included
    int fingers = 0;           // finger rows along each vertical edge of a tower panel
    double battlement = 0;     // height of a tower panel's battlement row
    int towerParts = 0;        // equal divisions across a tower panel: its merlons and crenels
    double wallLength = 0;     // between the towers, tabs not included
    double wallHeight = 0;     // battlements included
    double wallBattlement = 0;
    double merlon = 0;         // wanted width of a wall's merlons and crenels
    double lattice = 0;        // side of a square gate opening
    double bar = 0;            // between gate openings
    std::optional<Keep> keep;  // none: no keep

    bool operator==(const Size&) const = default;

    static Size mini();
    static Size big();
};

inline constexpr double kerfXMM = 0.4;  // outward allowance of vertical edges
inline constexpr double kerfYMM = 0.05; // outward allowance of horizontal edges
inline constexpr double sheetMM = 145;  // side of a square sheet
// Between neighbouring pieces and rows on a sheet: the double just below 1.8
// (1.7999999999999998), on which the sheet counts of the kits depend.
inline constexpr double sheetGapMM = 0x1.cccccccccccccp+0;
// Guards against a Size whose counts would exhaust memory; the kits use a few dozen.
inline constexpr int maxDivisions = 1000;

struct Piece {
    QString name;
    std::vector<Polyline> paths; // outline first, then the holes; all closed

    bool operator==(const Piece&) const = default;

    // Of the bounding box of every point of every path; 0 without points.
    double width() const;
    double height() const;
};

// Where a piece's origin goes on its sheet.
struct Placement {
    Piece piece;
    double x = 0;
    double y = 0;
    bool operator==(const Placement&) const = default;
};

using Sheet = std::vector<Placement>;

// One tower or keep panel of `width` × `height` in its own coordinates: the outline, the slots
// for the walls' lower and upper tabs, then a cross slit when there is more than 3 mm of room
// for it. Type A (`a`) has its bottom corner fingers out, type B in. Throws
// std::invalid_argument for a Size that is not buildable or a width or height that is not finite.
std::vector<Polyline> towerPanel(const Size& size, double width, double height, bool a, double kerfY);

// Every piece of the kit, each moved to the origin: sixteen tower panels (A, B, A, B for each
// tower), "Gate wall", three "Wall"s, then four keep panels when the Size has a keep. Throws
// std::invalid_argument for a Size that is not buildable.
std::vector<Piece> pieces(const Size& size);

// The pieces in rows on square sheets of `sheetMM`, in the order of `pieces`. Throws
// std::invalid_argument for a Size that is not buildable.
std::vector<Sheet> sheets(const Size& size);

// The same piece moved so that the bounding box of all its points starts at the origin.
Piece movedToOrigin(const Piece& piece);

} // namespace kc::Castle
