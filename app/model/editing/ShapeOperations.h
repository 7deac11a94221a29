#pragma once

#include "LaserCore/document/JobItem.h"
#include "LaserCore/geometry/Polyline.h"

#include <QString>
#include <QUuid>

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

    // The item's outlines on the bed, flips, rotation and text layout applied.
    static std::vector<Polyline> outlines(const JobItem& item);

    // An upright, unflipped shape item on `source`'s layer and in its group whose frame lies
    // exactly round `outlines`; nothing when they hold no point.
    static std::optional<JobItem> resultItem(const std::vector<Polyline>& outlines, const JobItem& source,
                                             const QUuid& id, const QString& name);

    // Puts `results` where the lowest of `replaced` stood, drops group names no item carries any
    // more and selects the results; with no results the design stays and the user is told that
    // nothing was left.
    void replaceWithShapes(const std::vector<JobItem>& replaced, const std::vector<JobItem>& results);

    // The bridged outlines of every item of `items` that has middles, with the model's bridge
    // settings; nothing when no item got a stencil.
    std::optional<Stencilled> makeStencil(const std::vector<JobItem>& items) const;

    // Shape ▸ Stencil: bridges the middles of the operands and says what it bridged.
    void stencilSelection();

    // Makes the last stencil again from its originals with the current bridge settings, while
    // its results are still in the design untouched; otherwise forgets it.
    void restencil();

private:
    AppModel& model_;
};

// A length for the user: whole millimetres without a fraction ("2 mm"), else one decimal
// ("1.5 mm", "2.0 mm" for 2.04).
QString formatMillimetres(double length);

} // namespace kc
