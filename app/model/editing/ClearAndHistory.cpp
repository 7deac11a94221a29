#include "app/model/editing/ClearAndHistory.h"

#include "app/model/core/AppModel.h"
#include "app/model/editing/Selection.h"
#include "app/model/editing/StackedSheets.h"

namespace kc {

const QString ClearAndHistory::clearedMessage = QStringLiteral("Cleared. Undo (Ctrl+Z) brings it back.");

ClearAndHistory::ClearAndHistory(AppModel& model)
    : model_(model)
{
}

void ClearAndHistory::clearDesign()
{
    if (!model_.document().items.empty())
        model_.setAskClear(true);
    else
        clearNow();
}

void ClearAndHistory::clearNow()
{
    const bool hadItems = !model_.document().items.empty();
    const AppModel::Batch batch(model_);
    Document cleared;
    cleared.layers = Document::defaultLayers();
    model_.setDocument(std::move(cleared));
    model_.setSelection(std::nullopt);
    model_.setFileURL(std::nullopt);
    StackedSheets::forgetMissingSheetFilter(model_);
    // Within the same step as the clearing: one undo brings the old design back.
    model_.applyMaterial();
    // A new design: nothing in it is unsaved.
    model_.markDesignSaved();
    if (hadItems)
        model_.log(clearedMessage);
}

void ClearAndHistory::deleteSelection()
{
    const ItemIDs ids = Selection::selectedIDs(model_);
    const AppModel::Batch batch(model_);
    if (!ids.isEmpty()) {
        Document design = model_.documentToEdit();
        std::erase_if(design.items, [&](const JobItem& item) { return ids.contains(item.id); });
        model_.setDocument(std::move(design));
    }
    model_.setSelection(std::nullopt);
}

void ClearAndHistory::undo()
{
    model_.undo();
}

void ClearAndHistory::redo()
{
    model_.redo();
}

bool ClearAndHistory::canUndo(const AppModel& model)
{
    return !model.undoStack().empty();
}

bool ClearAndHistory::canRedo(const AppModel& model)
{
    return !model.redoStack().empty();
}

} // namespace kc
