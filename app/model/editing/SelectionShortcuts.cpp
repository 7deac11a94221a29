#include "app/model/editing/SelectionShortcuts.h"

#include "app/model/editing/Groups.h"
#include "app/model/editing/Selection.h"

namespace kc {

namespace SelectionShortcuts {

std::optional<Command> command(const AppModel& model, const Key& key, bool editingText)
{
    if (key.capsLock)
        return std::nullopt;
    const bool controlAlone = key.modifiers == Qt::ControlModifier;
    const bool shiftControl = key.modifiers == (Qt::ShiftModifier | Qt::ControlModifier);
    if (key.key == Qt::Key_G) {
        if (shiftControl && Groups::canUngroup(model))
            return Command::ungroup;
        if (controlAlone && Groups::canGroup(model))
            return Command::group;
        return std::nullopt;
    }
    if (key.key == Qt::Key_A && controlAlone && !editingText)
        return Command::selectAll;
    return std::nullopt;
}

} // namespace SelectionShortcuts

bool handleSelectionShortcut(AppModel& model, const SelectionShortcuts::Key& key, bool editingText)
{
    const std::optional<SelectionShortcuts::Command> command = SelectionShortcuts::command(model, key, editingText);
    if (!command)
        return false;
    switch (*command) {
    case SelectionShortcuts::Command::group:
        Groups(model).groupSelection();
        break;
    case SelectionShortcuts::Command::ungroup:
        Groups(model).ungroupSelection();
        break;
    case SelectionShortcuts::Command::selectAll:
        Selection(model).selectAll();
        break;
    }
    return true;
}

} // namespace kc
