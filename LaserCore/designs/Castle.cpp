#include "LaserCore/designs/Castle.h"

#include "LaserCore/base/Rounding.h"
#include "LaserCore/designs/CellGrid.h"
#include "LaserCore/document/Shapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace kc::Castle {

namespace {

// The two bands of a wall's body height that carry its end tabs and the towers' slots, as
// fractions from the bottom.
constexpr std::array<std::array<double, 2>, 2> tabBands{{{0.15, 0.40}, {0.60, 0.85}}};

double wallBody(const Size& size) { return size.wallHeight - size.wallBattlement; }

// The wall's divisions: its length over the merlon width, rounded, made odd so that both ends
// carry a merlon. Nothing when the count is out of range.
std::optional<int> wallDivisions(const Size& size)
{
    const std::optional<int> rounded = checkedRound<int>(size.wallLength / size.merlon);
    if (!rounded || *rounded < 0 || *rounded >= maxDivisions)
        return std::nullopt;
    return *rounded | 1;
}

// The gate's openings: `columns` across, and at most `rows` rows (the last may be one more or
// less than exact arithmetic gives: each row's own test decides).
struct Lattice {
    double pitch = 0;
    double top = 0; // no opening reaches above
    double columns = 0;
    double rows = 0;
};

Lattice lattice(const Size& size)
{
    Lattice result;
    result.pitch = size.bar + size.lattice;
    result.top = 0.78 * wallBody(size) + 2 * size.bar;
    result.columns = std::floor((0.4 * size.wallLength - size.bar) / result.pitch);
    result.rows = std::max(0.0, std::floor((result.top - 3 * size.bar - size.lattice) / result.pitch) + 1);
    return result;
}

void requireBuildable(const Size& size)
{
    const double lengths[] = {size.sheet,      size.towerWidth,     size.towerHeight, size.battlement,
                              size.wallLength, size.wallHeight,     size.wallBattlement, size.merlon,
                              size.lattice,    size.bar,            size.keep ? size.keep->width : 0,
                              size.keep ? size.keep->height : 0};
    const bool finite = std::all_of(std::begin(lengths), std::end(lengths), [](double v) { return std::isfinite(v); });
    const bool counts = size.towerParts >= 1 && size.towerParts <= maxDivisions && size.fingers >= 1 &&
                        size.fingers <= maxDivisions;
    const bool gate = size.merlon > 0 && size.lattice > 0 && size.bar >= 0 && size.bar <= 0.4 * size.wallLength;
    if (!finite || !counts || !gate)
        throw std::invalid_argument("Castle size is not buildable");
    if (!wallDivisions(size))
        throw std::invalid_argument("Castle wall needs too many divisions");
    // With the pitch above 0 and the bar within the gate both counts are finite and not negative.
    const Lattice grid = lattice(size);
    if (grid.columns > maxDivisions || grid.rows > maxDivisions)
        throw std::invalid_argument("Castle gate needs too many openings");
}

// A rectangle's four corners anticlockwise from its bottom-left one.
Polyline box(double left, double bottom, double right, double top)
{
    return Polyline{{{left, bottom}, {right, bottom}, {right, top}, {left, top}}, true};
}

std::vector<Polyline> wallPanel(const Size& size, bool gate)
{
    const double t = size.sheet;
    const double length = size.wallLength;
    const double wb = wallBody(size);
    const int g = *wallDivisions(size);

    std::vector<double> xs{-t, 0};
    for (int k = 1; k < g; ++k)
        xs.push_back(k * length / g);
    xs.push_back(length);
    xs.push_back(length + t);
    const std::vector<double> ys{0, tabBands[0][0] * wb, tabBands[0][1] * wb, tabBands[1][0] * wb,
                                 tabBands[1][1] * wb, wb, size.wallHeight};

    const int lastColumn = g + 1;
    std::vector<Polyline> paths{CellGrid::traceCells(xs, ys, kerfXMM, kerfYMM, [lastColumn](int column, int row) {
        if (column == 0 || column == lastColumn)
            return row == 1 || row == 3;
        return row != 5 || column % 2 == 1;
    })};
    if (!gate)
        return paths;

    // An arched gateway: the openings whose four corners all lie inside it are cut.
    const Lattice grid = lattice(size);
    const double radius = 0.2 * length;
    const double cx = length / 2;
    const double cy = grid.top - radius;
    const auto inGate = [&](double x, double y) {
        if (x < 0.3 * length || x > 0.7 * length || y < 2 * size.bar)
            return false;
        return y <= cy || std::hypot(x - cx, y - cy) <= radius;
    };
    const int columns = int(grid.columns);
    const int rows = int(grid.rows) + 1;
    const double x0 = cx - (columns * grid.pitch - size.bar) / 2;
    for (int row = 0; row < rows; ++row) {
        const double bottom = 3 * size.bar + row * grid.pitch;
        const double top = bottom + size.lattice;
        if (top > grid.top)
            break;
        for (int column = 0; column < columns; ++column) {
            const double left = x0 + column * grid.pitch;
            const double right = left + size.lattice;
            if (inGate(left, bottom) && inGate(right, bottom) && inGate(right, top) && inGate(left, top))
                paths.push_back(box(left, bottom, right, top));
        }
    }
    return paths;
}

} // namespace

Size Size::mini()
{
    Size size;
    size.sheet = 3;
    size.towerWidth = 24;
    size.towerHeight = 34;
    size.fingers = 5;
    size.battlement = 4;
    size.towerParts = 3;
    size.wallLength = 60;
    size.wallHeight = 26;
    size.wallBattlement = 4;
    size.merlon = 6;
    size.lattice = 3;
    size.bar = 1.5;
    size.keep = Keep{30, 44};
    return size;
}

Size Size::big()
{
    Size size;
    size.sheet = 3;
    size.towerWidth = 40;
    size.towerHeight = 68;
    size.fingers = 7;
    size.battlement = 7;
    size.towerParts = 5;
    size.wallLength = 92;
    size.wallHeight = 46;
    size.wallBattlement = 7;
    size.merlon = 8;
    size.lattice = 4;
    size.bar = 2;
    return size;
}

double Piece::width() const
{
    const Rect bounds = Shapes::bounds(paths);
    return bounds.isNull() ? 0 : bounds.width;
}

double Piece::height() const
{
    const Rect bounds = Shapes::bounds(paths);
    return bounds.isNull() ? 0 : bounds.height;
}

std::vector<Polyline> towerPanel(const Size& size, double width, double height, bool a, double kerfY)
{
    requireBuildable(size);
    if (!std::isfinite(width) || !std::isfinite(height) || !std::isfinite(kerfY))
        throw std::invalid_argument("Castle panel size is not finite");

    const double t = size.sheet;
    const int parts = size.towerParts;
    const int fingers = size.fingers;
    const double fingerTop = height - size.battlement;

    std::vector<double> xs{0, t};
    for (int k = 1; k < parts; ++k)
        xs.push_back(k * width / parts);
    xs.push_back(width - t);
    xs.push_back(width);
    std::vector<double> ys;
    for (int j = 0; j <= fingers; ++j)
        ys.push_back(j * fingerTop / fingers);
    ys.push_back(height);

    // A and B panels meet at every corner: each one's fingers fill the other's gaps, and at the
    // battlement the A panel covers the corner.
    const int lastColumn = parts + 1;
    const int offset = a ? 1 : 0;
    std::vector<Polyline> paths{
        CellGrid::traceCells(xs, ys, kerfXMM, kerfY, [lastColumn, fingers, offset, a](int column, int row) {
            const bool corner = column == 0 || column == lastColumn;
            if (row < fingers)
                return !corner || (row + offset) % 2 == 1;
            return corner ? a : column % 2 == 1;
        })};

    const double wb = wallBody(size);
    const double cx = width / 2;
    const double halfSlot = (t - 0.8) / 2;
    for (const auto& [lo, hi] : tabBands)
        paths.push_back(box(cx - halfSlot, lo * wb - 0.1 + kerfY, cx + halfSlot, hi * wb + 0.1 - kerfY));

    const double lo = 0.85 * wb + 2.1;
    const double hi = fingerTop - 2;
    const double room = hi - lo;
    if (room > 3) {
        const double b = std::max(0.065 * width, 1.2) / 2;
        const double yc = (lo + hi) / 2 + room / 8;
        const double arm = 0.3 * room;
        paths.push_back(Polyline{{{cx - b, lo},
                                  {cx + b, lo},
                                  {cx + b, yc - b},
                                  {cx + arm, yc - b},
                                  {cx + arm, yc + b},
                                  {cx + b, yc + b},
                                  {cx + b, hi},
                                  {cx - b, hi},
                                  {cx - b, yc + b},
                                  {cx - arm, yc + b},
                                  {cx - arm, yc - b},
                                  {cx - b, yc - b}},
                                 true});
    }
    return paths;
}

std::vector<Piece> pieces(const Size& size)
{
    requireBuildable(size);
    std::vector<Piece> result;
    for (int tower = 0; tower < 4; ++tower) {
        for (int k = 0; k < 4; ++k) {
            const bool a = k % 2 == 0;
            result.push_back({a ? QStringLiteral("Tower panel A") : QStringLiteral("Tower panel B"),
                              towerPanel(size, size.towerWidth, size.towerHeight, a, kerfYMM)});
        }
    }
    result.push_back({QStringLiteral("Gate wall"), wallPanel(size, true)});
    for (int k = 0; k < 3; ++k)
        result.push_back({QStringLiteral("Wall"), wallPanel(size, false)});
    if (size.keep) {
        for (int k = 0; k < 4; ++k) {
            const bool a = k % 2 == 0;
            result.push_back({a ? QStringLiteral("Keep panel A") : QStringLiteral("Keep panel B"),
                              towerPanel(size, size.keep->width, size.keep->height, a, kerfYMM)});
        }
    }
    for (Piece& piece : result)
        piece = movedToOrigin(piece);
    return result;
}

std::vector<Sheet> sheets(const Size& size)
{
    std::vector<Sheet> result(1);
    double x = 0, y = 0, rowHeight = 0;
    for (Piece& piece : pieces(size)) {
        const double width = piece.width();
        const double height = piece.height();
        if (x > 0 && x + width > sheetMM) {
            y += rowHeight + sheetGapMM;
            x = 0;
            rowHeight = 0;
        }
        if (y + height > sheetMM) {
            result.emplace_back();
            x = y = rowHeight = 0;
        }
        result.back().push_back({std::move(piece), x, y});
        x += width + sheetGapMM;
        rowHeight = std::max(rowHeight, height);
    }
    return result;
}

Piece movedToOrigin(const Piece& piece)
{
    const Rect bounds = Shapes::bounds(piece.paths);
    if (bounds.isNull())
        return piece;
    const Point2 shift(-bounds.minX(), -bounds.minY());
    return {piece.name, mapPoints(piece.paths, [shift](Point2 p) { return p + shift; })};
}

} // namespace kc::Castle
