/*
 * Draws the panels of a slotted model as lists of closed paths and packs them onto square sheets.
 * Panel functions describe an outline as column and row boundaries plus a rule for
 * CellGrid::traceCells, then append slots, slits and windows as separate paths. The fit between
 * pieces rests on numbers that several functions share: tab bands, walkway tabs, finger counts and
 * crenel steps, so a change to one side of a joint needs the same change on the other.
 * designPieces() collects the panels, pieces() moves them to the origin, and sheets() places them
 * by width and height.
 */
#include "LaserCore/designs/Fortress.h"

#include "LaserCore/base/Rounding.h"
#include "LaserCore/designs/CellGrid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <numeric>

namespace kc::Fortress {

namespace {

using Paths = std::vector<Polyline>;

// An interval on one axis in mm, with lo below hi; it gives the heights of wall and buttress tabs
// and the positions of floor tabs.
struct Band {
    double lo = 0;
    double hi = 0;
};

// These are also rows 1 and 3 of wall(), where its end columns stick out as tabs, so both have to
// change together.
constexpr std::array<Band, 2> wallTabBands{{{6, 14}, {20, 28}}};
constexpr std::array<double, 2> wallSlotColumns{14, 30}; // outside and inside wall
// buttress() fills its tab column inside these bands and wall() cuts slots for them; each band
// edge also has to be a row boundary in buttress().
constexpr std::array<Band, 2> buttressTabBands{{{5, 11}, {16, 22}}};

// The same odd count as a castle wall's divisions; the fortress's lengths are fixed and small.
int oddRounded(double value) { return int(roundHalfAwayFromZero(value)) | 1; }

Polyline box(double left, double bottom, double right, double top)
{
    return Polyline{{{left, bottom}, {right, bottom}, {right, top}, {left, top}}, true};
}

// The slot that takes a tab of the band at column x.
Polyline slot(double x, Band band) { return box(x - 1.15, band.lo - 0.05, x + 1.15, band.hi + 0.05); }

Paths wallSlots()
{
    Paths result;
    for (const double x : wallSlotColumns) {
        for (const Band& band : wallTabBands)
            result.push_back(slot(x, band));
    }
    return result;
}

// A cross slit on the centre line x = c: a bar of half-width b from y0 to y1, crossed by an arm
// of half-length a between ya and yb.
Polyline cross(double c, double b, double y0, double y1, double a, double ya, double yb)
{
    // Runs anticlockwise from the lower left corner. The outline only stays simple while b < a and
    // y0 < ya < yb < y1.
    return Polyline{{{c - b, y0},
                     {c + b, y0},
                     {c + b, ya},
                     {c + a, ya},
                     {c + a, yb},
                     {c + b, yb},
                     {c + b, y1},
                     {c - b, y1},
                     {c - b, yb},
                     {c - a, yb},
                     {c - a, ya},
                     {c - b, ya}},
                    true};
}

// Thirteen points on a half circle, every 15° from `fromDegrees` in the direction of `step`.
void appendHalfCircle(std::vector<Point2>& points, Point2 centre, double radius, double fromDegrees, double step)
{
    // Both ends are included, since 12 steps of 15° make 180°, so callers add only the points
    // beyond the arc.
    for (int k = 0; k <= 12; ++k) {
        const double angle = (fromDegrees + step * k) * std::numbers::pi / 180;
        points.emplace_back(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle));
    }
}

// A panel of corner finger columns and a body whose crenels start at the floor level, so that a
// floor's tabs drop into them. Rows are the fingers, the top and the floor level (unless a
// finger boundary already lies there); the floor level's extra row belongs to its finger.
struct Tier {
    // Ascending x boundaries. The first and last intervals are the corner finger columns, and
    // those between alternate merlon and gap, beginning and ending with a merlon.
    std::vector<double> columns;
    int fingers = 1;
    double fingerTop = 0;
    double top = 0;
    double floor = 0;
};

// Panels with a set fill the even fingers and the others the odd ones, so two neighbours interlock
// when their fingers and fingerTop agree. Above fingerTop the corner belongs to the a panel alone,
// which keeps the two from claiming the same space.
Polyline tieredOutline(const Tier& tier, bool a)
{
    std::vector<double> rows{0};
    for (int k = 1; k <= tier.fingers; ++k)
        rows.push_back(k * tier.fingerTop / tier.fingers);
    rows.push_back(tier.top);
    // The tolerance stops a floor level that equals a finger boundary but for rounding from adding
    // a sliver row. For the towers, 45 lies between 5 × 53/7 ≈ 37.86 and 6 × 53/7 ≈ 45.43, so it
    // is added and the rows have to be sorted again.
    if (std::none_of(rows.begin(), rows.end(), [&](double y) { return std::abs(y - tier.floor) <= 1e-9; })) {
        rows.push_back(tier.floor);
        std::sort(rows.begin(), rows.end());
    }
    const double pitch = tier.fingerTop / tier.fingers;
    const int lastColumn = int(tier.columns.size()) - 2;
    const int offset = a ? 1 : 0;
    return CellGrid::traceCells(tier.columns, rows, Castle::kerfXMM, Castle::kerfYMM, [&](int column, int row) {
        // Testing the middle of the row keeps rounding at the boundaries out of the decision. Both
        // parts of a finger split by the floor level get the same number: in a tower, centres of
        // about 41.4 and 45.2 over a pitch of 7.57 both floor to 5.
        const double cy = (rows[std::size_t(row)] + rows[std::size_t(row) + 1]) / 2;
        if (column == 0 || column == lastColumn) {
            if (cy > tier.fingerTop)
                return a;
            return (int(std::floor(cy / pitch)) + offset) % 2 == 1;
        }
        // Up to the floor level the body is solid; above it only odd columns stand, leaving gaps
        // at the even ones.
        return cy <= tier.floor || column % 2 == 1;
    });
}

// An arched doorway cut up into the first bottom edge that spans it, searching every edge up to
// the closing one. The outline comes back unchanged when no edge spans it.
Polyline addingDoor(Polyline outline, double x, double width, double top)
{
    if (outline.points.empty())
        return outline;
    // The lowest edge is measured because the kerf growth has moved it away from y = 0.
    double bottom = outline.points.front().y;
    for (const Point2& p : outline.points)
        bottom = std::min(bottom, p.y);
    const double half = width / 2;
    const std::size_t count = outline.points.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Point2 from = outline.points[i];
        const Point2 to = outline.points[(i + 1) % count];
        // Relies on the outline running anticlockwise, so that bottom edges go from left to right.
        // Both ends have to lie strictly beyond the door: a door 20 wide at x = 20 needs an edge
        // from below 10 to above 30.
        if (std::abs(from.y - bottom) > 1e-9 || std::abs(to.y - bottom) > 1e-9 || !(from.x < x - half) ||
            !(to.x > x + half))
            continue;
        std::vector<Point2> door{{x - half, bottom}};
        // Starting at 180° and stepping backwards goes over the arch from left to right, in the
        // direction of the edge being split. With top 28 and half 10 the arc is centred at y = 18.
        appendHalfCircle(door, {x, top - half}, half, 180, -15);
        door.emplace_back(x + half, bottom);
        // For the closing edge i + 1 equals the point count, so the door is appended at the end,
        // which is still between that edge's two points.
        outline.points.insert(outline.points.begin() + std::ptrdiff_t(i + 1), door.begin(), door.end());
        return outline;
    }
    return outline;
}

// The inner boundaries from 8.8 to 35.2 are multiples of 44/5, and those below from 8 to 32 are
// multiples of 40/5. floorTabs() works out the same steps from the length alone, so moving a
// boundary here would put the floor tabs out of line with the gaps.
const std::vector<double> towerColumns{0, 3, 8.8, 17.6, 26.4, 35.2, 41, 44};
const std::vector<double> narrowColumns{0, 3, 8, 16, 24, 32, 37, 40};

Paths towerPanel(bool a)
{
    Paths paths{tieredOutline({towerColumns, 7, 53, 60, 45}, a)};
    for (Polyline& hole : wallSlots())
        paths.push_back(std::move(hole));
    paths.push_back(cross(22, 1.1, 30, 42, 3.6, 36.4, 38.6));
    return paths;
}

Paths gatehouseEnd(bool front)
{
    // Both ends are a panels and the sides are not; all four share 7 fingers, 45, 52 and 37, so
    // their corners mesh and their floor levels agree.
    Paths paths{addingDoor(tieredOutline({narrowColumns, 7, 45, 52, 37}, true), 20, 20, 28)};
    if (front) {
        for (const double c : {10.0, 30.0})
            paths.push_back(cross(c, 0.8, 28, 35, 2.2, 31.575, 33.175));
    }
    return paths;
}

Paths gatehouseSide()
{
    Paths paths{tieredOutline({towerColumns, 7, 45, 52, 37}, false)};
    for (Polyline& hole : wallSlots())
        paths.push_back(std::move(hole));
    return paths;
}

Paths keepPanel(bool a, bool door)
{
    Polyline outline = tieredOutline({narrowColumns, 9, 65, 72, 57}, a);
    if (door)
        outline = addingDoor(std::move(outline), 20, 12, 20);
    Paths paths{std::move(outline)};
    // The door reaches up to 20, so above it the lower window starts at 28 instead of 22. Its arc
    // then tops out at 28 + 8 + 4 = 40, below the upper window's base at 44.
    const double sill = door ? 28 : 22;
    for (const auto& [base, centre] : {std::pair{sill, sill + 8}, std::pair{44.0, 50.0}}) {
        // The base runs left to right and the arc continues from its right end at 0° round to the
        // left, so the path closes anticlockwise.
        Polyline window{{{16, base}, {24, base}}, true};
        appendHalfCircle(window.points, {20, centre}, 4, 0, 15);
        paths.push_back(std::move(window));
    }
    return paths;
}

// The crenels of the panels a floor of length L sits in, moved into the floor's coordinates
// (3 mm in) and narrowed by 2 mm at each end.
std::vector<Band> floorTabs(double length)
{
    // The count is forced odd, an even result going up by one: 44/9 rounds to 5 and stays, 40/9
    // rounds to 4 and becomes 5. Below three divisions there is no gap for a tab.
    const int n = oddRounded(length / 9);
    std::vector<Band> tabs;
    if (n < 3)
        return tabs;
    const double step = length / n;
    // Even k are the gaps. For length 44 the step is 8.8, so the gap from 8.8 to 17.6 becomes 5.8
    // to 14.6 in floor coordinates and the tab 7.8 to 12.6.
    for (int k = 2; k < n; k += 2)
        tabs.push_back({(k - 1) * step - 1, k * step - 5});
    return tabs;
}

// A roof plate 1 mm smaller than the inside of its box, with 3 mm tabs out on every side.
Paths floorPlate(bool portcullisSlot, double width, double height)
{
    const std::vector<Band> widthTabs = floorTabs(width);
    const std::vector<Band> heightTabs = floorTabs(height);
    const auto boundaries = [](double size, const std::vector<Band>& tabs) {
        // For size 44 the body runs from 0.5 to 37.5 and the tabs reach −2.5 and 40.5.
        std::vector<double> values{-2.5, 0.5, size - 6.5, size - 3.5};
        for (const Band& tab : tabs) {
            values.push_back(tab.lo);
            values.push_back(tab.hi);
        }
        std::sort(values.begin(), values.end());
        // Equal neighbours would make cells of no width, so they are merged; unique() needs the
        // sorted order.
        values.erase(std::unique(values.begin(), values.end()), values.end());
        return values;
    };
    const std::vector<double> xs = boundaries(width, widthTabs);
    const std::vector<double> ys = boundaries(height, heightTabs);
    const auto within = [](double v, const std::vector<Band>& tabs) {
        return std::any_of(tabs.begin(), tabs.end(), [v](const Band& tab) { return tab.lo < v && v < tab.hi; });
    };
    // A cell in the body is solid, one beside it is solid only where a tab of that side lies, and
    // the corner cells stay empty.
    Paths paths{CellGrid::traceCells(xs, ys, Castle::kerfXMM, Castle::kerfYMM, [&](int column, int row) {
        const double mx = (xs[std::size_t(column)] + xs[std::size_t(column) + 1]) / 2;
        const double my = (ys[std::size_t(row)] + ys[std::size_t(row) + 1]) / 2;
        const bool insideX = 0.5 < mx && mx < width - 6.5;
        const bool insideY = 0.5 < my && my < height - 6.5;
        if (insideX && insideY)
            return true;
        if (insideX)
            return within(mx, widthTabs);
        if (insideY)
            return within(my, heightTabs);
        return false;
    })};
    if (portcullisSlot) {
        // Centres the slot on the plate: for width 40 it runs from 4.4 to 29.6. The grille's 24 mm
        // body passes through its 25.2 mm, while the 30 mm bar at the grille's top does not.
        const double left = (width - 6) / 2 - 12.6;
        paths.push_back(box(left, 6.05, left + 25.2, 9.75));
    }
    return paths;
}

Paths portcullis()
{
    Paths paths{CellGrid::traceCells({-3, 0, 24, 27}, {0, 43, 47}, 0.05, 0.05,
                                     [](int column, int row) { return column == 1 || row == 1; })};
    // Rows of openings start at 3, 8 and so on up to 33; the next would end at 41, past the limit
    // of 40.
    for (double bottom = 3; bottom + 3 <= 40; bottom += 5) {
        for (const double x : {3.0, 8.0, 13.0, 18.0})
            paths.push_back(box(x, bottom, x + 3, bottom + 3));
    }
    return paths;
}

struct Tab {
    double centre = 0;
    double width = 0;
};

// wall() cuts its slots from this list and walkway() grows its tabs from it, so both have to be
// called with the same length. Length 96 gives centres 16, 48 and 80; length 28 gives one at 14.
std::vector<Tab> walkwayTabs(double length)
{
    if (length > 50)
        return {{length / 6, 12}, {length / 2, 12}, {5 * length / 6, 12}};
    return {{length / 2, 10}};
}

Paths wall(bool outside, double length)
{
    // An odd count puts a merlon at both ends of the wall. For 96 mm the outside gets 12, raised
    // to 13, and the inside 16, raised to 17; for 28 mm both get 5.
    const int g = oddRounded(length / (outside ? 8 : 6));
    std::vector<double> xs{-3, 0};
    for (int k = 1; k < g; ++k)
        xs.push_back(k * length / g);
    xs.push_back(length);
    xs.push_back(length + 3);
    std::vector<double> ys{0, 6, 14, 20, 28};
    ys.insert(ys.end(), outside ? std::initializer_list<double>{34, 42} : std::initializer_list<double>{32, 36});

    // The boundaries number g + 3, making g + 2 columns: a tab column at each end and g divisions
    // between.
    const int lastColumn = g + 1;
    Paths paths{CellGrid::traceCells(xs, ys, Castle::kerfXMM, Castle::kerfYMM, [lastColumn](int column, int row) {
        if (column == 0 || column == lastColumn)
            return row == 1 || row == 3;
        return row != 5 || column % 2 == 1;
    })};
    for (const Tab& tab : walkwayTabs(length)) {
        // The slot is 0.2 mm wider than the nominal tab, while walkway() makes its tab 2 mm
        // narrower: a nominal 12 becomes a slot of 12.2 and a tab of 10.
        const double half = (tab.width + 0.2) / 2;
        paths.push_back(box(tab.centre - half, 24.7, tab.centre + half, 28));
    }
    if (outside && length > 50) {
        for (const double x : {length / 4, 3 * length / 4}) {
            for (const Band& band : buttressTabBands)
                paths.push_back(slot(x, band));
        }
        paths.push_back(cross(length / 2, 1.1, 9, 21, 3.6, 15.4, 17.6));
    }
    return paths;
}

Paths walkway(double length)
{
    std::vector<Tab> tabs = walkwayTabs(length);
    std::vector<double> xs{0, length};
    // Taken by reference, because the rule below tests against the narrowed widths; with the old
    // ones its answer would no longer follow from the boundaries added here. For length 96 the
    // first tab runs from 11 to 21.
    for (Tab& tab : tabs) {
        tab.width -= 2;
        xs.push_back(tab.centre - tab.width / 2);
        xs.push_back(tab.centre + tab.width / 2);
    }
    std::sort(xs.begin(), xs.end());
    return {CellGrid::traceCells(xs, {-3, 0, 13, 16}, 0.05, 0.05, [&](int column, int row) {
        if (row == 1)
            return true;
        const double mx = (xs[std::size_t(column)] + xs[std::size_t(column) + 1]) / 2;
        return std::any_of(tabs.begin(), tabs.end(),
                           [mx](const Tab& tab) { return std::abs(mx - tab.centre) < tab.width / 2; });
    })};
}

// A stepped profile, 6 deep at the foot, 4.5 in the middle and 3 at the top, with its tabs.
Paths buttress()
{
    const std::vector<double> xs{-3, 0, 3, 4.5, 6};
    const std::vector<double> ys{0, 5, 11, 16, 18, 22, 26, 32};
    return {CellGrid::traceCells(xs, ys, Castle::kerfXMM, Castle::kerfYMM, [&](int column, int row) {
        const double bottom = ys[std::size_t(row)];
        const double top = ys[std::size_t(row) + 1];
        if (column == 0) {
            // Containment is tested rather than equality because the step at 18 splits the upper
            // band, 16 to 22, into two rows.
            return std::any_of(buttressTabBands.begin(), buttressTabBands.end(),
                               [&](const Band& band) { return band.lo <= bottom && top <= band.hi; });
        }
        // The row's bottom picks the depth, so the steps at 18 and 26 have to stay row boundaries.
        // In the row from 18 to 22 the cells ending at 3 and 4.5 are filled and the one ending at
        // 6 is not.
        const double depth = bottom < 18 ? 6 : bottom < 26 ? 4.5 : 3;
        return xs[std::size_t(column) + 1] <= depth;
    })};
}

} // namespace

std::vector<Castle::Piece> designPieces()
{
    std::vector<Castle::Piece> result;
    for (int tower = 1; tower <= 4; ++tower) {
        const QString name = QStringLiteral("Tower %1").arg(tower);
        for (int k = 0; k < 4; ++k) {
            // Alternating around the tower gives each corner one panel of either kind, as the
            // fingers need.
            const bool a = k % 2 == 0;
            result.push_back({name + (a ? QStringLiteral(" panel A") : QStringLiteral(" panel B")), towerPanel(a)});
        }
        result.push_back({name + QStringLiteral(" floor"), floorPlate(false, 44, 44)});
    }

    result.push_back({QStringLiteral("Gatehouse front"), gatehouseEnd(true)});
    result.push_back({QStringLiteral("Gatehouse side"), gatehouseSide()});
    result.push_back({QStringLiteral("Gatehouse back"), gatehouseEnd(false)});
    result.push_back({QStringLiteral("Gatehouse side"), gatehouseSide()});
    // The width matches the 40 mm ends and the height the 44 mm sides, so that the tabs meet the
    // gaps of each.
    result.push_back({QStringLiteral("Gatehouse floor"), floorPlate(true, 40, 44)});
    result.push_back({QStringLiteral("Portcullis"), portcullis()});

    for (const QString& side : {QStringLiteral("Left"), QStringLiteral("Back"), QStringLiteral("Right")}) {
        result.push_back({side + QStringLiteral(" wall, outside"), wall(true, 96)});
        result.push_back({side + QStringLiteral(" wall, inside"), wall(false, 96)});
        result.push_back({side + QStringLiteral(" walkway"), walkway(96)});
        result.push_back({QStringLiteral("Buttress"), buttress()});
        result.push_back({QStringLiteral("Buttress"), buttress()});
    }
    for (const QString& side : {QStringLiteral("Front left"), QStringLiteral("Front right")}) {
        result.push_back({side + QStringLiteral(" wall, outside"), wall(true, 28)});
        result.push_back({side + QStringLiteral(" wall, inside"), wall(false, 28)});
        result.push_back({side + QStringLiteral(" walkway"), walkway(28)});
    }

    result.push_back({QStringLiteral("Keep panel A"), keepPanel(true, true)});
    result.push_back({QStringLiteral("Keep panel B"), keepPanel(false, false)});
    result.push_back({QStringLiteral("Keep panel A"), keepPanel(true, false)});
    result.push_back({QStringLiteral("Keep panel B"), keepPanel(false, false)});
    result.push_back({QStringLiteral("Keep floor"), floorPlate(false, 40, 40)});
    return result;
}

std::vector<Castle::Piece> pieces()
{
    std::vector<Castle::Piece> result = designPieces();
    // Tabs drawn at x = −3 and the kerf growth reach below zero, whereas sheets() places a piece
    // by its width and height alone.
    for (Castle::Piece& piece : result)
        piece = Castle::movedToOrigin(piece);
    return result;
}

std::vector<Castle::Sheet> sheets(const std::vector<Castle::Piece>& pieces)
{
    struct Shelf {
        std::size_t sheet = 0;
        double y = 0;      // bottom on its sheet
        double height = 0; // of the piece that opened it
        double x = 0;      // where the next piece goes
    };

    std::vector<double> widths, heights;
    for (const Castle::Piece& piece : pieces) {
        widths.push_back(piece.width());
        heights.push_back(piece.height());
    }
    std::vector<std::size_t> order(pieces.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t l, std::size_t r) { return heights[l] > heights[r]; });

    std::vector<Castle::Sheet> result;
    std::vector<double> usedHeight; // per sheet: where its next shelf would start
    std::vector<Shelf> shelves;
    for (const std::size_t index : order) {
        const double width = widths[index];
        const double height = heights[index];
        // With the tallest placed first, a later piece is never higher than an open shelf, so the
        // remaining width decides. The gap is already part of s.x, so a piece may end flush with
        // the sheet's edge.
        const auto shelf = std::find_if(shelves.begin(), shelves.end(), [&](const Shelf& s) {
            return s.x + width <= Castle::sheetMM && height <= s.height;
        });
        if (shelf != shelves.end()) {
            result[shelf->sheet].push_back({pieces[index], shelf->x, shelf->y});
            shelf->x += width + Castle::sheetGapMM;
            continue;
        }
        std::size_t sheet = 0;
        // A piece higher than the sheet fails on each open sheet, even an empty height of 0, so
        // the search runs out and a new sheet is opened for it.
        while (sheet < usedHeight.size() && !(usedHeight[sheet] + height <= Castle::sheetMM))
            ++sheet;
        if (sheet == usedHeight.size()) {
            result.emplace_back();
            usedHeight.push_back(0);
        }
        shelves.push_back({sheet, usedHeight[sheet], height, width + Castle::sheetGapMM});
        result[sheet].push_back({pieces[index], 0, usedHeight[sheet]});
        // The gap is counted in now, so the next shelf starts clear of this one and only its own
        // height is tested against the sheet.
        usedHeight[sheet] += height + Castle::sheetGapMM;
    }
    return result;
}

} // namespace kc::Fortress
