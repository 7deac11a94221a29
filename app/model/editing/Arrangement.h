#pragma once

#include "LaserCore/geometry/Rect.h"
#include "app/model/core/AppModelTypes.h"

#include <limits>
#include <optional>
#include <vector>

namespace kc {

class AppModel;

// Moving, lining up, spacing and sizing the selection as a whole. For lining up and spacing every
// group counts as one unit that keeps its inner layout. Each command is one change of the design;
// one that does not apply changes nothing.
class Arrangement {
public:
    // The ways to line up, in the inspector's order.
    enum class Alignment { left, centerX, right, top, centerY, bottom };

    // The selected items of one group (or one ungrouped item) and the union of their bounds.
    struct ArrangeUnit {
        ItemIDs ids;
        Rect box;
    };

    // `model` must outlive this object.
    explicit Arrangement(AppModel& model);

    // The units of the selection, in the order of their first item in the design.
    static std::vector<ArrangeUnit> arrangeUnits(const AppModel& model);
    // How many units the selection has, counted without building them and no further than
    // `atMost` (the inspector asks at every change of the selection whether there are three).
    static std::size_t arrangeUnitCount(const AppModel& model,
                                        std::size_t atMost = std::numeric_limits<std::size_t>::max());

    // Moves the selection by (dx, dy) mm, kept inside the work area on each axis (a selection
    // wider than the work area ends with its left edge on 0). A selection already partly outside
    // is pulled in even by (0, 0).
    void moveSelection(double dx, double dy);

    // One unit lines up against the work area; several against the union of their boxes.
    void align(Alignment alignment);

    // Equal gaps between three or more units along X (`sideToSide`) or Y; the outer units stay.
    void spaceEvenly(bool sideToSide);

    // Scales the selection about the front-left corner of its bounds to the given width and/or
    // height; with `keepProportions` both axes take the factor of the size given (width first).
    void resizeSelection(std::optional<double> width, std::optional<double> height, bool keepProportions);

private:
    AppModel& model_;
};

} // namespace kc
