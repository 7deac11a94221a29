#pragma once

#include "LaserCore/document/JobItem.h"
#include "LaserCore/geometry/Polyline.h"
#include "LaserCore/vector/ClipperAdapter.h"
#include "LaserCore/vector/Nesting.h"

#include <QSet>
#include <QUuid>

#include <vector>

namespace kc {

// The outlines a packing run works with, in bed millimetres, traced from copies of the items (on
// the thread pool: pictures are traced to their subject): those of the pieces that move, those of
// the items that stay where they are, and how many pieces the user sees already lie on another.
struct PieceOutlines {
    std::vector<Nesting::Piece> pieces; // per piece, the outlines of its items in order
    std::vector<Polyline> obstacles;    // of every item that stays where it is
    // Pieces that lay on another before packing: a moving piece on an item that stays, and, inside
    // one moving piece, each item of `lines` whose outlines cross those of another of `lines`
    // (two cut lines laid across each other join their designs into one piece).
    int overlapping = 0;

    // Within `budget`: every point traced and every pair of frames compared is taken from it, and
    // its stop is looked at between items. Throws ClipperAdapter::TooMuchWork past it, Cancelled
    // once the stop is requested.
    static PieceOutlines trace(const std::vector<std::vector<JobItem>>& pieces, const std::vector<JobItem>& staying,
                               const QSet<QUuid>& lines, ClipperAdapter::SweepBudget& budget);

    // An item's outlines: a picture's subject, else what the laser draws (looking at `stop` while
    // a drawing's points are placed).
    static std::vector<Polyline> of(const JobItem& item, const std::stop_token& stop = {});
};

} // namespace kc
