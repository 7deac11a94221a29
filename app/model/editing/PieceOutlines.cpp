/*
 * Traces items to outlines and counts which pieces already lie on something. The staying items are
 * traced first, since their outlines and bounds are what each moving piece is then tested against.
 * Within a piece, line items are compared with each other before the piece is compared with the
 * staying outlines. One budget runs through it all and is charged ahead of the costly overlap
 * tests, so too much work ends the run by an exception.
 */
#include "app/model/editing/PieceOutlines.h"

#include "LaserCore/document/Shapes.h"
#include "LaserCore/gcode/GCodeGenerator.h"
#include "LaserCore/imaging/Trace.h"
#include "LaserCore/vector/OutlineOverlap.h"

#include <algorithm>
#include <iterator>
#include <variant>

namespace kc {

namespace {

void append(std::vector<Polyline>& to, const std::vector<Polyline>& outlines)
{
    to.insert(to.end(), outlines.begin(), outlines.end());
}

std::uint64_t pieceOutlinePoints(const std::vector<Polyline>& outlines)
{
    std::uint64_t count = 0;
    for (const Polyline& outline : outlines)
        count += outline.points.size();
    return count;
}

// Whether the piece's outlines lie on any of the staying outlines; `boxes` are their bounds.
bool liesOnStaying(const std::vector<Polyline>& piece, const std::vector<Polyline>& staying,
                   const std::vector<Rect>& boxes, ClipperAdapter::SweepBudget& budget)
{
    budget.spend(boxes.size());
    const Rect bounds = Shapes::bounds(piece);
    // Only outlines whose bounds meet the piece's go on to the exact test, which keeps its cost to
    // the neighbourhood of the piece.
    std::vector<Polyline> near;
    std::uint64_t nearPoints = 0;
    for (std::size_t k = 0; k < staying.size(); ++k) {
        if (bounds.intersects(boxes[k])) {
            near.push_back(staying[k]);
            nearPoints += staying[k].points.size();
        }
    }
    if (near.empty())
        return false;
    budget.spend(nearPoints + pieceOutlinePoints(piece));
    return OutlineOverlap::overlap(piece, near);
}

// How many of the piece's line items cross another of its line items. The frames of the line
// items are compared in a sweep along x, each comparison taken from `budget`.
int crossingLines(const std::vector<JobItem>& piece, const std::vector<std::vector<Polyline>>& outlines,
                  const QSet<QUuid>& lines, ClipperAdapter::SweepBudget& budget)
{
    struct Frame {
        Rect box;
        std::size_t item;
    };
    std::vector<Frame> frames;
    for (std::size_t i = 0; i < piece.size(); ++i) {
        if (!lines.contains(piece[i].id))
            continue;
        const Rect box = Shapes::bounds(outlines[i]);
        if (!box.isNull() && box.minX() <= box.maxX()) // a frame that is not a number meets nothing
            frames.push_back({box, i});
    }
    // Sorted by left edge, so the inner loop can stop at the first frame that starts beyond the
    // current right edge: with frames at x 0-10, 5-8 and 12-20, the first is compared with the
    // second only.
    std::sort(frames.begin(), frames.end(), [](const Frame& a, const Frame& b) { return a.box.minX() < b.box.minX(); });
    std::vector<bool> crossing(piece.size(), false);
    std::uint64_t compared = 0;
    for (std::size_t a = 0; a < frames.size(); ++a) {
        for (std::size_t b = a + 1; b < frames.size() && frames[b].box.minX() <= frames[a].box.maxX(); ++b) {
            // Comparisons are charged in lots of 4096 to keep the loop cheap; a last lot that is
            // not full is not charged.
            if (++compared % 4096 == 0)
                budget.spend(4096);
            const std::size_t i = frames[a].item;
            const std::size_t j = frames[b].item;
            // Once both items are marked, another crossing between them cannot change the count,
            // so the exact test is skipped.
            if ((crossing[i] && crossing[j]) || !frames[a].box.intersects(frames[b].box))
                continue;
            budget.spend(outlines[i].size() + outlines[j].size() + pieceOutlinePoints(outlines[i]) + pieceOutlinePoints(outlines[j]));
            if (OutlineOverlap::cross(outlines[i], outlines[j]))
                crossing[i] = crossing[j] = true;
        }
    }
    return int(std::count(crossing.begin(), crossing.end(), true));
}

} // namespace

std::vector<Polyline> PieceOutlines::of(const JobItem& item, const std::stop_token& stop)
{
    if (const auto* image = std::get_if<ImageContent>(&item.content)) {
        try {
            const std::vector<Polyline> silhouette = Trace::silhouette(image->data, false, false);
            const std::optional<double> aspect = Trace::aspect(image->data);
            if (!silhouette.empty() && aspect)
                return Trace::onBed(silhouette, *aspect, item);
        } catch (const std::exception&) {
            // The frame's outline stands in for a subject that cannot be traced.
        }
    }
    // Reached by items that are no picture and by pictures whose trace threw or gave no silhouette
    // or aspect. It stands outside the try, so an exception from here reaches the caller.
    return GCodeGenerator::paths(item, stop);
}

PieceOutlines PieceOutlines::trace(const std::vector<std::vector<JobItem>>& pieces, const std::vector<JobItem>& staying,
                                   const QSet<QUuid>& lines, ClipperAdapter::SweepBudget& budget)
{
    PieceOutlines result;
    std::vector<Rect> boxes;
    for (const JobItem& item : staying) {
        budget.throwIfStopped();
        std::vector<Polyline> outlines = of(item, budget.stopToken());
        budget.spend(1 + pieceOutlinePoints(outlines));
        for (Polyline& outline : outlines) {
            // One box for each obstacle at the same index; liesOnStaying relies on the two lists
            // staying in step.
            boxes.push_back(Shapes::bounds({outline}));
            result.obstacles.push_back(std::move(outline));
        }
    }

    result.pieces.reserve(pieces.size());
    for (const std::vector<JobItem>& piece : pieces) {
        // Outlines are held per item for the crossing test and joined in one list for the piece
        // that is packed.
        std::vector<std::vector<Polyline>> itemOutlines;
        itemOutlines.reserve(piece.size());
        Nesting::Piece outlines;
        for (const JobItem& item : piece) {
            budget.throwIfStopped();
            itemOutlines.push_back(of(item, budget.stopToken()));
            budget.spend(1 + pieceOutlinePoints(itemOutlines.back()));
            append(outlines.paths, itemOutlines.back());
        }
        const int crossing = crossingLines(piece, itemOutlines, lines, budget);
        // Two line items that cross add 2, one for each. A piece counted this way is not tested
        // against the staying outlines, so it is not counted again; otherwise lying on them adds
        // 1, however many it touches.
        if (crossing > 0)
            result.overlapping += crossing;
        else if (liesOnStaying(outlines.paths, result.obstacles, boxes, budget))
            ++result.overlapping;
        result.pieces.push_back(std::move(outlines));
    }
    return result;
}

} // namespace kc
