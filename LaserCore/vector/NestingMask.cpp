/*
 * Turns outlines into grids of occupied cells and searches one grid for the first place where
 * another fits. rasterize draws outlines into a Mask, dilated grows a mask by a margin,
 * firstFitBetween slides a mask over a sheet and asks fitsAt at each position, and stamp marks a
 * mask's cells as taken so that later searches avoid them. Bits are set here through Mask::set,
 * which ignores cells outside the grid, so the spare bits past the width stay clear; count,
 * comparison and signature depend on that.
 */
#include "LaserCore/vector/NestingMask.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace kc::Nesting {

namespace {

// Keeps an outline whose extent is an exact multiple of the cell at exactly that many cells.
constexpr double nudge = 0.000001;

// Rounds up to whole words: 64 cells need (64 + 63) / 64 = 1 word, 65 need 2. Width 0 still gives
// 1, so the row stride is at least one word.
std::int64_t wordsFor(std::int64_t width)
{
    return std::max<std::int64_t>((width + 63) / 64, 1);
}

bool finite(Point2 p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

} // namespace

// The initialisers run in the order the members are declared: words needs the clamped width, and
// bits needs both words and the clamped height. Reordering the members in the struct would read
// values not yet set.
Mask::Mask(std::int64_t width_, std::int64_t height_)
    : width(std::max<std::int64_t>(width_, 0))
    , height(std::max<std::int64_t>(height_, 0))
    , words(wordsFor(width))
    , bits(std::size_t(words * height), 0)
{
}

bool Mask::test(std::int64_t column, std::int64_t row) const
{
    // A cell outside the grid reads as clear; dilated counts on this when it probes up to `radius`
    // columns beyond either side.
    if (column < 0 || column >= width || row < 0 || row >= height)
        return false;
    return (bits[std::size_t(row * words + column / 64)] >> (column % 64)) & 1u;
}

void Mask::set(std::int64_t column, std::int64_t row)
{
    // Dropping columns past the width keeps the row's spare bits clear, and lets stamp pass
    // columns that lie off the sheet.
    if (column < 0 || column >= width || row < 0 || row >= height)
        return;
    bits[std::size_t(row * words + column / 64)] |= std::uint64_t(1) << (column % 64);
}

std::int64_t Mask::count() const
{
    std::int64_t total = 0;
    for (const std::uint64_t word : bits)
        total += std::popcount(word);
    return total;
}

std::string Mask::signature() const
{
    std::string text = std::to_string(width) + "x" + std::to_string(height) + ":";
    text.reserve(text.size() + bits.size() * 4);
    // A 64-bit word has at most 13 digits in base 36, so 16 characters are enough and to_chars
    // cannot run out of room.
    char buffer[16];
    for (std::size_t i = 0; i < bits.size(); ++i) {
        if (i > 0)
            text += ',';
        const auto written = std::to_chars(buffer, buffer + sizeof buffer, bits[i], 36);
        text.append(buffer, written.ptr);
    }
    return text;
}

// Grows by a square in two passes, first along the rows into `across`, then down the columns of
// that into the result. Each pass sweeps forwards and backwards, so the work per cell does not
// rise with the radius. With radius 2, a lone cell in a 1 × 1 mask becomes a full 5 × 5 block.
Mask Mask::dilated(std::int64_t radius) const
{
    if (radius <= 0)
        return *this;
    const std::int64_t resultWidth = width + 2 * radius;
    const std::int64_t resultHeight = height + 2 * radius;
    Mask result(resultWidth, resultHeight);

    // Each sweep remembers the nearest set cell seen so far on its side, or none yet.
    std::vector<std::uint8_t> across(std::size_t(height * resultWidth), 0);
    for (std::int64_t y = 0; y < height; ++y) {
        std::uint8_t* row = &across[std::size_t(y * resultWidth)];
        std::optional<std::int64_t> last;
        for (std::int64_t j = 0; j < resultWidth; ++j) {
            // j counts columns of the result, which lie `radius` to the right of the source's:
            // source column 0 is found at j = radius.
            if (test(j - radius, y))
                last = j;
            if (last && j - *last <= radius)
                row[j] = 1;
        }
        std::optional<std::int64_t> next;
        for (std::int64_t j = resultWidth - 1; j >= 0; --j) {
            if (test(j - radius, y))
                next = j;
            if (next && *next - j <= radius)
                row[j] = 1;
        }
    }
    // Reads `across` by result row. It has only the source's rows, so the `radius` rows added
    // above and below count as clear.
    auto acrossAt = [&](std::int64_t column, std::int64_t i) {
        const std::int64_t y = i - radius;
        return y >= 0 && y < height && across[std::size_t(y * resultWidth + column)] != 0;
    };
    for (std::int64_t column = 0; column < resultWidth; ++column) {
        std::optional<std::int64_t> last;
        for (std::int64_t i = 0; i < resultHeight; ++i) {
            if (acrossAt(column, i))
                last = i;
            if (last && i - *last <= radius)
                result.set(column, i);
        }
        std::optional<std::int64_t> next;
        for (std::int64_t i = resultHeight - 1; i >= 0; --i) {
            if (acrossAt(column, i))
                next = i;
            if (next && *next - i <= radius)
                result.set(column, i);
        }
    }
    return result;
}

bool Mask::fitsAt(const Mask& mask, std::int64_t column, std::int64_t row) const
{
    for (std::int64_t k = 0; k < mask.height; ++k) {
        const std::uint64_t* maskRow = &mask.bits[std::size_t(k * mask.words)];
        const std::uint64_t* sheetRow = &bits[std::size_t((row + k) * words)];
        for (std::int64_t w = 0; w < mask.words; ++w) {
            const std::uint64_t m = maskRow[w];
            if (m == 0)
                continue;
            // Mask word w starts at sheet bit p, usually in the middle of a word. At column 70,
            // word 0 gives p = 70, q = 1 and s = 6: the low 58 bits are compared with sheet word 1
            // from bit 6 up, the top 6 with the start of word 2.
            const std::int64_t p = column + 64 * w;
            const std::int64_t q = p / 64;
            const int s = int(p % 64);
            std::uint64_t covered = q < words ? sheetRow[q] >> s : 0;
            // A shift by 64 would be undefined: the neighbouring word only counts when s ≠ 0.
            if (s != 0 && q + 1 < words)
                covered |= sheetRow[q + 1] << (64 - s);
            if ((m & covered) != 0)
                return false;
        }
    }
    return true;
}

std::optional<Mask::Cell> Mask::firstFit(const Mask& mask) const
{
    return firstFitBetween(mask, Cell{}, std::nullopt);
}

// `limit` itself is excluded. From column 5, row 2 to the limit column 3, row 4 it tries row 2
// from column 5 on, all of row 3, and columns 0 to 2 of row 4.
std::optional<Mask::Cell> Mask::firstFitBetween(const Mask& mask, Cell from, std::optional<Cell> limit,
                                                std::uint64_t* tried) const
{
    if (mask.width > width || mask.height > height)
        return std::nullopt;
    std::uint64_t positions = 0;
    // Each exit from the search passes through here, so `tried` also grows when nothing was found;
    // the position that fits is counted too.
    const auto counted = [&](std::optional<Cell> found) {
        if (tried)
            *tried += positions;
        return found;
    };
    const std::int64_t lastRow = height - mask.height;
    const std::int64_t lastColumn = width - mask.width;
    for (std::int64_t row = std::max<std::int64_t>(from.row, 0); row <= lastRow; ++row) {
        if (limit && row > limit->row)
            return counted(std::nullopt);
        // Only the starting row begins part-way along; later rows start again at column 0.
        const std::int64_t firstColumn = row == from.row ? std::max<std::int64_t>(from.column, 0) : 0;
        for (std::int64_t column = firstColumn; column <= lastColumn; ++column) {
            if (limit && row == limit->row && column >= limit->column)
                return counted(std::nullopt);
            ++positions;
            if (fitsAt(mask, column, row))
                return counted(Cell{column, row});
        }
    }
    return counted(std::nullopt);
}

// The position may be negative: rows off the sheet are skipped here, columns off it by set.
void Mask::stamp(const Mask& mask, std::int64_t x, std::int64_t y)
{
    for (std::int64_t r = 0; r < mask.height; ++r) {
        const std::int64_t sheetRow = y + r;
        if (sheetRow < 0 || sheetRow >= height)
            continue;
        for (std::int64_t w = 0; w < mask.words; ++w) {
            std::uint64_t word = mask.bits[std::size_t(r * mask.words + w)];
            while (word != 0) {
                const int bit = std::countr_zero(word);
                // Clears the lowest set bit, so the loop runs once per occupied cell: 1010 in
                // binary yields bit 1, then bit 3.
                word &= word - 1;
                set(x + 64 * w + bit, sheetRow);
            }
        }
    }
}

// An extent of exactly 10 cells that rounding has pushed slightly above 10 still gives 10, and one
// of no size gives 1. A result that is not a number, such as 0 / 0 with a cell of 0, becomes
// infinity so that the size check in rasterize refuses it.
std::pair<double, double> rasterExtent(Point2 maxCorner, Point2 origin, double cell)
{
    const double w = std::ceil((maxCorner.x - origin.x) / cell - nudge);
    const double h = std::ceil((maxCorner.y - origin.y) / cell - nudge);
    return {std::isnan(w) ? std::numeric_limits<double>::infinity() : std::max(w, 1.0),
            std::isnan(h) ? std::numeric_limits<double>::infinity() : std::max(h, 1.0)};
}

Mask rasterize(const std::vector<Polyline>& outlines, Point2 origin, double cell)
{
    Point2 maxCorner{-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    bool any = false;
    for (const Polyline& outline : outlines) {
        for (const Point2& p : outline.points) {
            if (!finite(p))
                continue;
            maxCorner.x = std::max(maxCorner.x, p.x);
            maxCorner.y = std::max(maxCorner.y, p.y);
            any = true;
        }
    }
    if (!any)
        return Mask(1, 1);
    const auto [widthCells, heightCells] = rasterExtent(maxCorner, origin, cell);
    // Must come before the casts below, since converting a double too large for the integer type
    // is undefined. Written as a negation so that a product that is not a number would be refused
    // as well.
    if (!(widthCells * heightCells <= maxMaskCells))
        throw std::length_error("raster too large");
    Mask mask{std::int64_t(widthCells), std::int64_t(heightCells)};

    // The largest coordinate that still floors to the last column: with 10 columns 9.999999, which
    // is column 9.
    const double maxU = double(mask.width) - nudge;
    const double maxV = double(mask.height) - nudge;
    std::vector<Point2> q;
    std::vector<double> crossings;
    for (const Polyline& outline : outlines) {
        q.clear();
        for (const Point2& p : outline.points) {
            if (!finite(p))
                continue;
            // Points before the origin are pulled onto the first column or row rather than lost.
            const double u = std::clamp((p.x - origin.x) / cell - nudge, 0.0, maxU);
            const double v = std::clamp((p.y - origin.y) / cell - nudge, 0.0, maxV);
            q.push_back({u, v});
        }
        if (q.empty())
            continue;

        auto strokeSegment = [&](Point2 a, Point2 b) {
            const Point2 d = b - a;
            const double longer = std::max(std::abs(d.x), std::abs(d.y));
            // Two samples per cell along the longer axis, so no column or row is skipped on it: a
            // segment of 3 by 1 cells gets n = 6 steps of half a column. A segment of no length
            // still sets its cell.
            const std::int64_t n = std::max<std::int64_t>(2 * std::int64_t(std::ceil(longer)), 1);
            for (std::int64_t k = 0; k <= n; ++k) {
                const double t = double(k) / double(n);
                const double sx = d.x * t + a.x;
                const double sy = d.y * t + a.y;
                mask.set(std::int64_t(std::floor(sx)), std::int64_t(std::floor(sy)));
            }
        };
        for (std::size_t i = 1; i < q.size(); ++i)
            strokeSegment(q[i - 1], q[i]);
        if (outline.closed)
            strokeSegment(q.back(), q.front());

        if (!outline.closed || q.size() < 3)
            continue;
        // Fills along the middle line of each row. An outline lying between two such lines, say
        // from 2.6 to 2.9, is crossed by none, and its cells come from the strokes alone.
        for (std::int64_t r = 0; r < mask.height; ++r) {
            const double y = double(r) + 0.5;
            crossings.clear();
            for (std::size_t i = 0; i < q.size(); ++i) {
                const Point2 a = q[i];
                const Point2 b = q[(i + 1) % q.size()];
                // Counting one end as on the line and the other not makes a corner exactly on it
                // count once for an outline passing through. Level edges are left out, so the
                // division below is not by zero.
                if ((a.y <= y) != (b.y <= y))
                    crossings.push_back((b.x - a.x) * ((y - a.y) / (b.y - a.y)) + a.x);
            }
            std::sort(crossings.begin(), crossings.end());
            // Crossings pair up as entry and exit, and cells partly covered at either end are
            // included: 1.2 and 3.7 set columns 1 to 3.
            for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
                const std::int64_t first = std::max<std::int64_t>(0, std::int64_t(std::floor(crossings[i])));
                const std::int64_t last = std::min<std::int64_t>(mask.width - 1, std::int64_t(std::floor(crossings[i + 1])));
                for (std::int64_t c = first; c <= last; ++c)
                    mask.set(c, r);
            }
        }
    }
    return mask;
}

} // namespace kc::Nesting
