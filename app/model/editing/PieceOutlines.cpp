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

// Whether the piece's outlines lie on any of the staying outlines; `boxes` are their bounds.
bool liesOnStaying(const std::vector<Polyline>& piece, const std::vector<Polyline>& staying,
                   const std::vector<Rect>& boxes)
{
    const Rect bounds = Shapes::bounds(piece);
    std::vector<Polyline> near;
    for (std::size_t k = 0; k < staying.size(); ++k) {
        if (bounds.intersects(boxes[k]))
            near.push_back(staying[k]);
    }
    return !near.empty() && OutlineOverlap::overlap(piece, near);
}

// How many of the piece's line items cross another of its line items.
int crossingLines(const std::vector<JobItem>& piece, const std::vector<std::vector<Polyline>>& outlines,
                  const QSet<QUuid>& lines)
{
    std::vector<std::size_t> lineItems;
    for (std::size_t i = 0; i < piece.size(); ++i) {
        if (lines.contains(piece[i].id))
            lineItems.push_back(i);
    }
    std::vector<bool> crossing(piece.size(), false);
    for (std::size_t a = 0; a < lineItems.size(); ++a) {
        for (std::size_t b = a + 1; b < lineItems.size(); ++b) {
            const std::size_t i = lineItems[a];
            const std::size_t j = lineItems[b];
            if ((crossing[i] && crossing[j]) || !Shapes::bounds(outlines[i]).intersects(Shapes::bounds(outlines[j])))
                continue;
            if (OutlineOverlap::cross(outlines[i], outlines[j]))
                crossing[i] = crossing[j] = true;
        }
    }
    return int(std::count(crossing.begin(), crossing.end(), true));
}

} // namespace

std::vector<Polyline> PieceOutlines::of(const JobItem& item)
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
    return GCodeGenerator::paths(item);
}

PieceOutlines PieceOutlines::trace(const std::vector<std::vector<JobItem>>& pieces, const std::vector<JobItem>& staying,
                                   const QSet<QUuid>& lines)
{
    PieceOutlines result;
    std::vector<Rect> boxes;
    for (const JobItem& item : staying) {
        for (Polyline& outline : of(item)) {
            boxes.push_back(Shapes::bounds({outline}));
            result.obstacles.push_back(std::move(outline));
        }
    }

    result.pieces.reserve(pieces.size());
    for (const std::vector<JobItem>& piece : pieces) {
        std::vector<std::vector<Polyline>> itemOutlines;
        itemOutlines.reserve(piece.size());
        Nesting::Piece outlines;
        for (const JobItem& item : piece) {
            itemOutlines.push_back(of(item));
            append(outlines.paths, itemOutlines.back());
        }
        const int crossing = crossingLines(piece, itemOutlines, lines);
        if (crossing > 0)
            result.overlapping += crossing;
        else if (liesOnStaying(outlines.paths, result.obstacles, boxes))
            ++result.overlapping;
        result.pieces.push_back(std::move(outlines));
    }
    return result;
}

} // namespace kc
