#include "LaserCore/vector/BreakApart.h"

#include "LaserCore/document/Shapes.h"
#include "LaserCore/vector/BoxedOutline.h"
#include "LaserCore/vector/PathOps.h"

#include <cmath>
#include <cstddef>

namespace kc::Shapes {

namespace {

// For each closed outline, the others that hold its first point (equal outlines never hold each
// other).
std::vector<std::vector<std::size_t>> containers(const std::vector<Polyline>& outlines)
{
    const std::vector<BoxedOutline> boxed = boxedOutlines(outlines);
    std::vector<std::vector<std::size_t>> result(outlines.size());
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        const Point2 first = outlines[i].points.front();
        for (std::size_t j = 0; j < outlines.size(); ++j) {
            if (j != i && boxed[j].contains(first) && !(outlines[j] == outlines[i]))
                result[i].push_back(j);
        }
    }
    return result;
}

struct Piece {
    std::vector<Polyline> polylines;
    Rect bounds;
};

// Rows from the top, each left to right. Not a strict weak ordering (tops 0, 0.4 and 0.8 mm
// apart are pairwise "same row" yet the ends are not), so the standard sorts may not be given it.
bool readsBefore(const Piece& a, const Piece& b)
{
    if (std::fabs(a.bounds.maxY() - b.bounds.maxY()) > 0.5)
        return a.bounds.maxY() > b.bounds.maxY();
    return a.bounds.minX() < b.bounds.minX();
}

// A stable merge sort that needs nothing of the comparison but an answer: it only ever moves an
// element of the right run ahead of one of the left run when the comparison says so, stays
// within the range whatever it answers, and gives the same order on every run.
void stableSortByReading(std::vector<Piece>& pieces)
{
    std::vector<Piece> buffer(pieces.size());
    for (std::size_t width = 1; width < pieces.size(); width *= 2) {
        for (std::size_t start = 0; start < pieces.size(); start += 2 * width) {
            const std::size_t middle = std::min(start + width, pieces.size());
            const std::size_t end = std::min(start + 2 * width, pieces.size());
            std::size_t left = start;
            std::size_t right = middle;
            std::size_t out = start;
            while (left < middle && right < end) {
                if (readsBefore(pieces[right], pieces[left]))
                    buffer[out++] = std::move(pieces[right++]);
                else
                    buffer[out++] = std::move(pieces[left++]);
            }
            while (left < middle)
                buffer[out++] = std::move(pieces[left++]);
            while (right < end)
                buffer[out++] = std::move(pieces[right++]);
        }
        pieces.swap(buffer);
    }
}

} // namespace

std::vector<std::vector<Polyline>> breakApart(const std::vector<Polyline>& polylines)
{
    const std::vector<Polyline> outlines = PathOps::closedOutlines(polylines);
    const std::vector<std::vector<std::size_t>> holders = containers(outlines);

    // An outline one level deeper than an outline that holds it is one of that outline's holes.
    std::vector<std::vector<std::size_t>> holes(outlines.size());
    for (std::size_t k = 0; k < outlines.size(); ++k) {
        for (const std::size_t holder : holders[k]) {
            if (holders[holder].size() + 1 == holders[k].size())
                holes[holder].push_back(k);
        }
    }

    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        if (holders[i].size() % 2 != 0)
            continue;
        Piece piece;
        piece.polylines.push_back(outlines[i]);
        for (const std::size_t hole : holes[i])
            piece.polylines.push_back(outlines[hole]);
        pieces.push_back(std::move(piece));
    }
    for (const Polyline& polyline : polylines) {
        if (!polyline.closed && polyline.points.size() >= 2)
            pieces.push_back(Piece{{polyline}, {}});
    }
    for (Piece& piece : pieces)
        piece.bounds = bounds(piece.polylines);

    stableSortByReading(pieces);

    std::vector<std::vector<Polyline>> result;
    result.reserve(pieces.size());
    for (Piece& piece : pieces)
        result.push_back(std::move(piece.polylines));
    return result;
}

} // namespace kc::Shapes
