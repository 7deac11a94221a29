#pragma once

#include "LaserCore/geometry/Point2.h"
#include "LaserCore/geometry/Polyline.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The raster layer of the packer: pieces and the sheet as masks of occupied square cells, all of
// one cell size, tested against each other 64 cells at a time.
namespace kc::Nesting {

// A grid of cells, row after row. Column c of a row is bit (c mod 64) of its word c / 64, from
// the least significant bit; bits past `width` in a row's last word are always clear. A mask
// carries no position and no cell size: the caller keeps them beside it.
struct Mask {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t words = 1; // per row: ⌈width / 64⌉, at least 1
    std::vector<std::uint64_t> bits;

    struct Cell {
        std::int64_t column = 0;
        std::int64_t row = 0;
        bool operator==(const Cell&) const = default;
    };

    Mask() = default;
    // All clear; sizes below 0 count as 0.
    Mask(std::int64_t width, std::int64_t height);

    bool operator==(const Mask&) const = default;

    bool test(std::int64_t column, std::int64_t row) const;
    void set(std::int64_t column, std::int64_t row);
    // How many cells are set.
    std::int64_t count() const;

    // Equal for two masks exactly when their sizes and bits are equal: "WxH:" and every word in
    // base 36, separated by commas.
    std::string signature() const;

    // Every cell within `radius` columns and rows of a set cell set, the mask grown by `radius`
    // on every side; a radius of 0 or less gives the mask unchanged.
    Mask dilated(std::int64_t radius) const;

    // On a sheet: the lowest row, and in it the lowest column, at which `mask` overlaps no set
    // cell; nothing when there is none or the mask is larger than the sheet.
    std::optional<Cell> firstFit(const Mask& mask) const;

    // Like firstFit, but starting at `from` (positions before it in row-then-column order are
    // taken as tried) and giving up before `limit`. Used to resume on a sheet that has only been
    // stamped since: positions that collided once collide for ever. Never allocates. Adds the
    // number of positions it tried to `tried`, when given.
    std::optional<Cell> firstFitBetween(const Mask& mask, Cell from, std::optional<Cell> limit,
                                        std::uint64_t* tried = nullptr) const;

    // Sets every cell the mask's set cells cover with its cell (0, 0) at (x, y); cells falling
    // outside the sheet are skipped.
    void stamp(const Mask& mask, std::int64_t x, std::int64_t y);

    // Whether `mask` placed at (column, row) overlaps no set cell. The mask must lie inside.
    bool fitsAt(const Mask& mask, std::int64_t column, std::int64_t row) const;
};

// Far beyond a piece on the automatic grid (at most 300 cells a side): a raster larger than this
// is never built.
inline constexpr double maxMaskCells = double(1 << 24);

// The width and height in cells of the raster of outlines reaching up to `maxCorner` from
// `origin`, as doubles (not finite, or huge, for outlines no raster could hold).
std::pair<double, double> rasterExtent(Point2 maxCorner, Point2 origin, double cell);

// The outlines as cells of `cell` millimetres with cell (0, 0) starting at `origin`: strokes of
// every outline, closed outlines of three or more points filled (holes solid). Points that are
// not finite are left out. Throws std::length_error when the raster would exceed maxMaskCells.
Mask rasterize(const std::vector<Polyline>& outlines, Point2 origin, double cell);

} // namespace kc::Nesting
