#pragma once

#include "LaserCore/document/JobItem.h"
#include "LaserCore/geometry/Rect.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace kc {

class AppModel;

// Pack the pieces: the items of the selection (or of the whole design) move as close together as
// their shapes allow, optionally turned, optionally with copies filling the rest of the sheet,
// in one undo step. A piece is a list of items that move together: a design and the cut line
// around it (overlapping bounds), or the members of a group wherever they lie.
class Packing {
public:
    // The summary of one run.
    struct PackOutcome {
        int packed = 0;  // distinct pieces placed
        int copies = 0;  // copies added
        int leftOut = 0; // pieces that did not fit and stayed where they were
        int overlapping = 0; // pieces that already lay on another before packing

        bool operator==(const PackOutcome&) const = default;

        // The sentence that tells the user.
        QString message() const;
    };

    using Piece = std::vector<JobItem>;

    // How much each item's bounds are grown before overlapping ones are joined into a piece (mm).
    static constexpr double joinMargin = 0.01;

    // The pieces of the selection, or of the whole design when nothing is selected; empty for an
    // empty design. Pieces are in the order of their first-joined root, items in design order.
    static std::vector<Piece> packablePieces(const AppModel& model);
    // How many pieces `packablePieces` gives, counted on the items where they stand (the
    // inspector asks at every change of the selection); nothing when that takes looking at more
    // than about `budget` pairs of item frames (items heaped on one another), when one is given, or at
    // more than `countedItems` items that are not all of one group (sorting and joining a
    // hundred thousand frames would hold the window at each change).
    static constexpr std::size_t countingBudget = 2'000'000;
    static constexpr std::size_t countedItems = 5'000;
    static std::optional<std::size_t> pieceCount(const AppModel& model, std::optional<std::size_t> budget = {});
    static std::vector<Piece> packablePieces(const std::vector<JobItem>& items);

    // The outcome of a run, told once the design has changed.
    using Told = std::function<void(const PackOutcome&)>;

    // Starts packing the pieces of the moment into `sheet` (bed mm) with `gap` mm between them,
    // trying quarter turns with `turn` and filling with copies with `fill`, and returns at once.
    // Nothing is placed onto what stays where it is: the items outside the pieces and the pieces
    // that do not fit. It is one of the shape operations (ShapeJobs, doing "Packing"): the design
    // is copied a slice a turn of the event loop (the copy starts over when the design changes
    // before it is done), then the items are split into pieces, traced and packed, and the packed
    // design worked out, on the worker threads within the operations' budget (past it the run is
    // refused with a sentence and the design stays as it was); Escape stops it, and one runs at a
    // time. The result is applied to the design current
    // when the work is done: a piece any of whose items was edited or deleted meanwhile is left
    // as the user left it and counts neither as packed nor as left out; once every item of the
    // run is gone it stops without a word. False when there is nothing to pack or another shape
    // operation runs (the console says so). `told` hears the outcome of a run that changed the
    // design; ShapeJobs::finished marks the end of every run.
    static bool startPacking(AppModel& model, bool turn, bool fill, Rect sheet, double gap, Told told = {});

    // What the console says is under way while packing runs.
    static QString doing();
};

} // namespace kc
