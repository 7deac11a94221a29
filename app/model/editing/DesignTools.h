#pragma once

#include "app/model/editing/Arrangement.h"

namespace kc {

class AppModel;

// What the design tool strip and the design bar read and do besides the shape operations: which
// bar fits what the user is doing, the flips, lining up, and the pen's start.
namespace DesignTools {

// The design bar's content, in the order in which one wins over the next.
enum class BarVariant {
    pen,            // a pen drawing is under way
    pointEditing,   // an item's points are being edited
    multiSelection, // two or more items are selected
    singleItem,     // one primary item is selected
    hint,           // nothing to offer
};

BarVariant barVariant(const AppModel& model);

// Whether the bar floating over the canvas has anything to show: never while design mode docks
// the bar; otherwise while the pen draws, points are edited or anything is selected.
bool designBarHasContent(const AppModel& model);

// Mirrors the primary selected item left to right (up and down); its frame stays where it is.
void flipSelectionHorizontally(AppModel& model);
void flipSelectionVertically(AppModel& model);

// Lines up the selection, each group as one unit, in one undo step.
void alignSelectionAction(AppModel& model, Arrangement::Alignment alignment);

// The tool strip's Pen when no drawing is under way: nothing stays selected and a drawing with no
// point yet begins. The canvas then takes the clicks.
void startPenDrawing(AppModel& model);

} // namespace DesignTools

} // namespace kc
