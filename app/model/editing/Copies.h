#pragma once

#include <QUuid>

namespace kc {

class AppModel;

// Copying items and turning or centring them: one copy of an item from the object list, a grid
// of copies of the selection (Make grid, Fill the bed), a quarter turn of the selected item or of
// the whole design, and the selected item put in the middle of the work area. Each is one
// change of the design.
class Copies {
public:
    // More copies than this at once are refused: a tiny selection with a gap of almost its own
    // negative size would ask for millions of them.
    static constexpr long long maxCopies = 10000;

    // `model` must outlive this object.
    explicit Copies(AppModel& model);

    // One copy of the item, named "<name> copy", 10 mm to the right and 10 mm nearer the user as
    // far as the work area allows, on top of the design and selected. An unknown id does nothing.
    void duplicateItem(const QUuid& id);

    // Copies of the selection so that it and they form `columns` × `rows` cells `spacing` mm
    // apart, reaching right and towards the front; each cell's copies get new groups named after
    // the selection's with the cell number ("Box 2", …). The selection stays. Returns the number
    // of cells filled: 0 when nothing is selected, a count is below 1, the spacing is not a
    // number, or more than `maxCopies` copies would be made.
    int makeGrid(int columns, int rows, double spacing);

    // As large a grid as fits between the selection and the right and front edges of the work
    // area, and a console line saying so. A grid that cannot be counted adds nothing and says
    // nothing; one of more than `maxCopies` copies adds nothing and tells the user to widen the gap.
    void fillBed(double spacing);

    // The selected item's rotation plus `degrees`, as the remainder of a division by 360 that
    // keeps the sign (−360 gives −0).
    void rotateSelectedItem(double degrees);

    // Every item turned by `degrees` about the middle of the design's bounds, then the whole
    // design moved back inside the work area (aligned to its left and front edges when larger).
    void rotateDesign(double degrees);

    // The selected item's unrotated frame in the middle of the work area.
    void centerSelectedItemOnBed();

private:
    AppModel& model_;
};

} // namespace kc
