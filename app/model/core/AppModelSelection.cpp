/*
 * Keeps dependent selection state in step: assigning the selection can clear the extra items and
 * end point editing, which in turn clears the nodes, segment and hover. The getters work out ids,
 * indices and bounds on first use and then answer from the stored result, which stays right only
 * while the selection and the items are unchanged.
 */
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

ItemIDs AppModel::selectedIDs() const
{
    if (!selectedIDs_) {
        ItemIDs ids = extraSelection_;
        if (selection_)
            ids.insert(*selection_);
        selectedIDs_ = std::move(ids);
    }
    return *selectedIDs_;
}

std::vector<std::size_t> AppModel::selectedIndices() const
{
    if (!selectedIndices_) {
        std::vector<std::size_t> indices;
        if (selection_ || !extraSelection_.isEmpty()) {
            const std::vector<JobItem>& items = document().items;
            // Walking the items gives the indices in ascending document order, and an item that is
            // both the selection and an extra is listed once.
            for (std::size_t index = 0; index < items.size(); ++index) {
                const QUuid& id = items[index].id;
                if (id == selection_ || extraSelection_.contains(id))
                    indices.push_back(index);
            }
        }
        selectedIndices_ = std::move(indices);
    }
    return *selectedIndices_;
}

std::optional<Rect> AppModel::selectionBounds() const
{
    if (!selectionBounds_) {
        Rect bounds = Rect::nullRect();
        for (const std::size_t index : selectedIndices())
            bounds = bounds.united(document_->items[index].bounds());
        // The inner optional is empty when the united bounds are null, but the outer one is filled
        // all the same, so that answer is remembered too.
        selectionBounds_ = bounds.isNull() ? std::nullopt : std::optional<Rect>(bounds);
    }
    return *selectionBounds_;
}

void AppModel::editingPointsIDAssigned(std::optional<QUuid> previous, bool differs)
{
    resetPointEditing(previous);
}

void AppModel::resetPointEditing(const std::optional<QUuid>& previous)
{
    // Assigning the same item again keeps the chosen nodes.
    if (editingPointsID_ == previous)
        return;
    setSelectedNodes({});
    setSelectedSegment(std::nullopt);
    setEditHover(std::nullopt);
}

} // namespace kc
