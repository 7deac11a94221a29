#include "LaserCore/vector/BreakApart.h"

#include "LaserCore/document/Shapes.h"
#include "LaserCore/geometry/BoxTree.h"
#include "LaserCore/vector/BoxedOutline.h"
#include "LaserCore/vector/PathOps.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <optional>

namespace kc::Shapes {

namespace {

std::atomic<std::uint64_t> comparedSoFar{0};

// The closed outlines of a list, in input order, and which of them lie around each one's first
// point: outline j holds outline i when j winds round i's first point and j is not equal to i
// (equal outlines never hold each other). The polylines must outlive it.
class Containment {
public:
    explicit Containment(const std::vector<Polyline>& polylines)
    {
        for (const Polyline& polyline : polylines) {
            if (PathOps::isClosedOutline(polyline))
                boxed_.emplace_back(polyline);
        }
        boxes_.reserve(boxed_.size());
        for (const BoxedOutline& outline : boxed_)
            boxes_.push_back(outline.box());
    }

    Containment(const Containment&) = delete;
    Containment& operator=(const Containment&) = delete;

    ~Containment() { comparedSoFar.fetch_add(compared_, std::memory_order_relaxed); }

    std::size_t size() const { return boxed_.size(); }
    const Polyline& outline(std::size_t i) const { return boxed_[i].outline(); }

    // How many outlines hold outline i, through the tree of boxes.
    std::size_t depthOf(std::size_t i)
    {
        std::size_t depth = 0;
        forEachHolder(i, [&](std::size_t) { ++depth; });
        return depth;
    }

    // Calls `visit(j)` for every outline j that holds outline i (in no particular order).
    template <typename Visit>
    void forEachHolder(std::size_t i, Visit visit)
    {
        tree().forEachNear(boxed_[i].outline().points.front(), [&](std::uint32_t j) {
            if (holds(j, i))
                visit(j);
        });
    }

private:
    bool holds(std::size_t j, std::size_t i)
    {
        ++compared_;
        return j != i && boxed_[j].contains(boxed_[i].outline().points.front())
               && !(boxed_[j].outline() == boxed_[i].outline());
    }

    const BoxTree& tree()
    {
        if (!tree_) {
            std::vector<std::uint32_t> all(boxed_.size());
            for (std::size_t i = 0; i < all.size(); ++i)
                all[i] = static_cast<std::uint32_t>(i);
            tree_.emplace(boxes_, all);
        }
        return *tree_;
    }

    std::vector<BoxedOutline> boxed_;
    std::vector<BoxTree::Box> boxes_;
    std::optional<BoxTree> tree_;
    std::uint64_t compared_ = 0;
};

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

bool isOpenPiece(const Polyline& polyline)
{
    return !polyline.closed && polyline.points.size() >= 2;
}

} // namespace

std::vector<std::vector<Polyline>> breakApart(const std::vector<Polyline>& polylines)
{
    Containment outlines(polylines);
    const std::size_t count = outlines.size();
    std::vector<std::size_t> depths(count);
    for (std::size_t i = 0; i < count; ++i)
        depths[i] = outlines.depthOf(i);

    // An outline one level deeper than an outline that holds it is one of that outline's holes;
    // only the outlines at even depths start pieces, so only the holes at odd depths are kept.
    std::vector<std::vector<std::size_t>> holes(count);
    for (std::size_t k = 0; k < count; ++k) {
        if (depths[k] % 2 == 0)
            continue;
        outlines.forEachHolder(k, [&](std::size_t holder) {
            if (depths[holder] + 1 == depths[k])
                holes[holder].push_back(k);
        });
    }

    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < count; ++i) {
        if (depths[i] % 2 != 0)
            continue;
        Piece piece;
        piece.polylines.reserve(1 + holes[i].size());
        piece.polylines.push_back(outlines.outline(i));
        for (const std::size_t hole : holes[i])
            piece.polylines.push_back(outlines.outline(hole));
        pieces.push_back(std::move(piece));
    }
    for (const Polyline& polyline : polylines) {
        if (isOpenPiece(polyline))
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

bool fallsApart(const std::vector<Polyline>& polylines)
{
    const auto open = static_cast<std::size_t>(std::count_if(polylines.begin(), polylines.end(), isOpenPiece));
    if (open >= 2)
        return true;
    // Every outline at an even depth starts a closed piece.
    const std::size_t wanted = 2 - open;
    std::size_t starts = 0;

    // In most drawings the first outlines decide. They are looked at by a pass over the other
    // outlines each, which needs nothing built: the boxes, and the tree, cost more than a few
    // passes over the points.
    constexpr std::size_t scanned = 4;
    std::size_t looked = 0;
    std::uint64_t compared = 0;
    for (const Polyline& outline : polylines) {
        if (looked == scanned)
            break;
        if (!PathOps::isClosedOutline(outline))
            continue;
        ++looked;
        const Point2 first = outline.points.front();
        std::size_t depth = 0;
        for (const Polyline& other : polylines) {
            if (&other == &outline || !PathOps::isClosedOutline(other))
                continue;
            ++compared;
            // BoxedOutline(other).contains(first), tested once: its walk round the outline.
            if (BoxedOutline::mayWindAround(BoxedOutline::boxOf(other), first)
                && PathOps::windingNumber(first, other) != 0 && !(other == outline))
                ++depth;
        }
        if (depth % 2 == 0 && ++starts == wanted)
            break;
    }
    comparedSoFar.fetch_add(compared, std::memory_order_relaxed);
    if (starts == wanted)
        return true;
    if (looked < scanned)
        return false; // every closed outline was looked at

    Containment outlines(polylines);
    for (std::size_t i = scanned; i < outlines.size(); ++i) {
        if (outlines.depthOf(i) % 2 == 0 && ++starts == wanted)
            return true;
    }
    return false;
}

std::uint64_t boxesCompared()
{
    return comparedSoFar.load(std::memory_order_relaxed);
}

} // namespace kc::Shapes
