/*
 * Picks the design bar's content from the model's state and carries out the flips, lining up and
 * the pen's start. Nothing is stored here: each function reads the model afresh and writes changes
 * back through it, Selection or Arrangement.
 */
#include "app/model/editing/DesignTools.h"

#include "app/model/core/AppModel.h"
#include "app/model/editing/Selection.h"

namespace kc::DesignTools {

namespace {

bool anythingSelected(const AppModel& model)
{
    return model.selection().has_value() || !model.extraSelection().empty();
}

void flipSelected(AppModel& model, bool across)
{
    // The item is a copy, so the toggled flag reaches the design only through setSelectedItem
    // below. Flipping twice restores the flag.
    std::optional<JobItem> item = Selection::selectedItem(model);
    if (!item)
        return;
    if (across)
        item->flipX = !item->flipX;
    else
        item->flipY = !item->flipY;
    Selection(model).setSelectedItem(item);
}

} // namespace

BarVariant barVariant(const AppModel& model)
{
    if (model.penPoints())
        return BarVariant::pen;
    if (model.editingPointsID())
        return BarVariant::pointEditing;
    if (Selection::selectedCount(model) >= 2)
        return BarVariant::multiSelection;
    if (Selection::selectedItem(model))
        return BarVariant::singleItem;
    return BarVariant::hint;
}

bool designBarHasContent(const AppModel& model)
{
    if (model.designMode())
        return false;
    return model.penPoints().has_value() || model.editingPointsID().has_value() || anythingSelected(model);
}

void flipSelectionHorizontally(AppModel& model)
{
    flipSelected(model, true);
}

void flipSelectionVertically(AppModel& model)
{
    flipSelected(model, false);
}

void alignSelectionAction(AppModel& model, Arrangement::Alignment alignment)
{
    Arrangement(model).align(alignment);
}

void startPenDrawing(AppModel& model)
{
    AppModel::Batch together(model);
    model.setSelection(std::nullopt);
    // An empty point list still counts as a drawing, so barVariant answers pen before the first
    // click.
    model.setPenPoints(PenPoints{});
}

} // namespace kc::DesignTools
