#pragma once

#include "LaserCore/document/JobItem.h"
#include "LaserCore/geometry/Polyline.h"
#include "LaserCore/vector/ClipperAdapter.h"

#include <QString>
#include <QUuid>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace kc {

class AppModel;

// The Shape menu's operations on the vector items of the selection. Each takes the operands'
// outlines on the bed, hands them to the path operations and puts upright shape items made from
// the results in place of the items they came from, in one change of the design.
class ShapeOperations {
public:
    // `model` must outlive this object.
    explicit ShapeOperations(AppModel& model);

    // What a stencil made: the items it replaced, as they were, the shape items that replace
    // them, and how many middles it bridged.
    struct Stencilled {
        std::vector<JobItem> replaced;
        std::vector<JobItem> results;
        int middles = 0;
    };

    // The operands: the selected items that are not pictures, in design order.
    static std::vector<JobItem> selectedShapeItems(const AppModel& model);
    // At least one operand.
    static bool canStencil(const AppModel& model);
    // At least two operands: weld, subtract and intersect.
    static bool canCombine(const AppModel& model);
    // Some operand falls into more than one piece.
    static bool canBreakApart(const AppModel& model);
    // Some operand's outlines hold more than `simplifyThreshold` points in all.
    static bool canSimplify(const AppModel& model);
    // Anything is selected.
    static bool canSelectSameLayer(const AppModel& model);

    static constexpr std::size_t simplifyThreshold = 40;
    static constexpr double simplifyTolerance = 0.1; // mm

    // How many points the item's outlines hold, and whether they fall into more than one piece
    // (Shapes::fallsApart: no more than the enabling of Break Apart needs, so a drawing of many
    // small shapes answers without being broken apart). Both are remembered for the last items
    // asked about, by value: the bars and the menu ask at every change of the design, drag steps
    // included, and tracing a large shape again each time would hold up the pointer.
    static std::size_t pointCount(const JobItem& item);
    static bool fallsApart(const JobItem& item);

    // Whether the rules lay the item's outlines out to answer for it: every item but a text of
    // more than `shortText` characters. A text is laid out glyph by glyph, and 100 000 of them
    // take seconds and gigabytes; the rules run on the window's thread at every change of the
    // selection, so a longer text is answered from its characters alone (`showsCharacters`):
    // its outlines then count as closed, falling apart and above the Simplify threshold, and the
    // operation, on the workers, finds what there really is to do.
    static constexpr qsizetype shortText = 32;
    static bool laidOutByRules(const JobItem& item);
    // Some character of the item's text draws something (is neither blank nor a control).
    static bool showsCharacters(const JobItem& item);

    // The item's outlines on the bed, flips, rotation and text layout applied.
    static std::vector<Polyline> outlines(const JobItem& item);
    // The same on a worker: a shape's own paths (millions of points in a large import) are placed
    // one outline at a time, and the stop of `budget` is looked at as they go.
    static std::vector<Polyline> outlines(const JobItem& item, const ClipperAdapter::SweepBudget& budget);

    // An upright, unflipped shape item on `source`'s layer and in its group whose frame lies
    // exactly round `outlines`; nothing when they hold no point.
    static std::optional<JobItem> resultItem(const std::vector<Polyline>& outlines, const JobItem& source,
                                             const QUuid& id, const QString& name);

    // Puts `results` where the lowest of `replaced` stood, drops group names no item carries any
    // more and selects the results; with no results the design stays and the user is told that
    // nothing was left.
    void replaceWithShapes(const std::vector<JobItem>& replaced, std::vector<JobItem> results);

    // The bridged outlines of every item of `items` that has middles, with the model's bridge
    // settings; nothing when no item got a stencil.
    std::optional<Stencilled> makeStencil(const std::vector<JobItem>& items) const;
    // The same with the bridge settings given, within `budget` when one is given (any thread).
    static std::optional<Stencilled> makeStencil(const std::vector<JobItem>& items, double width, int perHole,
                                                 ClipperAdapter::SweepBudget* budget);

    // Weld, subtract, intersect, break apart, simplify, stencil and the stencil's rebuild run on
    // the worker threads (ShapeJobs): each returns at once, and the design changes when the work
    // ends, in one step.

    // Shape ▸ Weld: one item holding the union of the operands, named after the first.
    void weldSelection();
    // Shape ▸ Subtract: the first operand with every other one cut out of it.
    void subtractSelection();
    // Shape ▸ Intersect: what all operands share.
    void intersectSelection();
    // Shape ▸ Break Apart: each operand that holds separate pieces becomes one item per piece.
    void breakApartSelection();
    // Shape ▸ Simplify: drops the points each operand does not need to keep its shape.
    void simplifySelection();
    // Shape ▸ Select Same Layer: every visible item on the layers of the selected items.
    void selectSameLayer();
    // The selected text item becomes a shape item with the same outlines, identifier and name,
    // laid out on the worker threads as the other shape operations are (a long text holds many
    // thousands of outline points); `then` runs on the model once the shape is in the design.
    void textToShape(std::function<void(AppModel&)> then = {});

    // The sentence when an operation would pass the shape operations' budget: "Those shapes are
    // too complex to weld. Simplify them first, or weld fewer at a time."
    static QString tooComplexTo(const QString& verb);

    // Shape ▸ Stencil: bridges the middles of the operands and says what it bridged.
    void stencilSelection();

    // Makes the last stencil again from its originals with the current bridge settings, while
    // its results are still in the design untouched; otherwise forgets it.
    void restencil();

    // What the console calls a rebuild of the last stencil while it runs.
    static QString rebuildingStencil();

private:
    AppModel& model_;
};

// A length for the user: whole millimetres without a fraction ("2 mm"), else one decimal
// ("1.5 mm", "2.0 mm" for 2.04).
QString formatMillimetres(double length);

} // namespace kc
