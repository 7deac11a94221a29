#include "app/model/core/AppModel.h"

namespace kc {

void AppModel::selectionAssigned(std::optional<QUuid> previous, bool differs)
{
    if (!keepExtraSelection_)
        setExtraSelection({});
    // Selecting anything but the item under point editing ends point editing.
    if (editingPointsID_ != selection_)
        setEditingPointsID(std::nullopt);
}

void AppModel::editingPointsIDAssigned(std::optional<QUuid> previous, bool differs)
{
    resetPointEditing(previous);
}

void AppModel::resetPointEditing(const std::optional<QUuid>& previous)
{
    if (editingPointsID_ == previous)
        return;
    setSelectedNodes({});
    setSelectedSegment(std::nullopt);
    setEditHover(std::nullopt);
}

} // namespace kc
