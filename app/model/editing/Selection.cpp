#include "app/model/editing/Selection.h"

#include "app/model/core/AppModel.h"

#include <QHash>

#include <algorithm>

namespace kc {

namespace {

// Puts keepExtraSelection down again however the assignments between end.
class KeepingExtraSelection {
public:
    explicit KeepingExtraSelection(AppModel& model)
        : model_(model)
    {
        model_.setKeepExtraSelection(true);
    }
    ~KeepingExtraSelection() { model_.setKeepExtraSelection(false); }
    KeepingExtraSelection(const KeepingExtraSelection&) = delete;
    KeepingExtraSelection& operator=(const KeepingExtraSelection&) = delete;

private:
    AppModel& model_;
};

// The members of every group in the design, made once for commands that look up many groups.
QHash<QUuid, std::vector<QUuid>> groupMembers(const std::vector<JobItem>& items)
{
    QHash<QUuid, std::vector<QUuid>> members;
    for (const JobItem& item : items) {
        if (item.groupID)
            members[*item.groupID].push_back(item.id);
    }
    return members;
}

} // namespace

Selection::Selection(AppModel& model)
    : model_(model)
{
}

ItemIDs Selection::selectedIDs(const AppModel& model)
{
    return model.selectedIDs();
}

qsizetype Selection::selectedCount(const AppModel& model)
{
    const std::optional<QUuid>& primary = model.selection();
    const ItemIDs& extra = model.extraSelection();
    return extra.size() + (primary && !extra.contains(*primary) ? 1 : 0);
}

std::vector<std::size_t> Selection::selectedIndices(const AppModel& model)
{
    return model.selectedIndices();
}

std::vector<JobItem> Selection::selectedItems(const AppModel& model)
{
    std::vector<JobItem> selected;
    for (const std::size_t index : selectedIndices(model))
        selected.push_back(model.document().items[index]);
    return selected;
}

std::optional<Rect> Selection::selectionBounds(const AppModel& model)
{
    return model.selectionBounds();
}

std::optional<JobItem> Selection::selectedItem(const AppModel& model)
{
    if (!model.selection())
        return std::nullopt;
    for (const JobItem& item : model.document().items) {
        if (item.id == *model.selection())
            return item;
    }
    return std::nullopt;
}

ItemIDs Selection::groupMemberIDs(const AppModel& model, const QUuid& id)
{
    const std::vector<JobItem>& items = model.document().items;
    const auto found = std::find_if(items.begin(), items.end(), [&](const JobItem& item) { return item.id == id; });
    if (found == items.end() || !found->groupID)
        return {id};
    ItemIDs members;
    for (const JobItem& item : items) {
        if (item.groupID == found->groupID)
            members.insert(item.id);
    }
    return members;
}

void Selection::setSelectedItem(const std::optional<JobItem>& item)
{
    if (!item)
        return;
    const std::vector<JobItem>& items = model_.document().items;
    const auto found = std::find_if(items.begin(), items.end(), [&](const JobItem& held) { return held.id == item->id; });
    if (found == items.end())
        return;
    Document design = model_.documentToEdit();
    design.items[std::size_t(found - items.begin())] = *item;
    model_.setDocument(std::move(design));
}

void Selection::selectItems(ItemIDs ids, const std::optional<QUuid>& preferred)
{
    std::optional<QUuid> primary;
    if (preferred && ids.contains(*preferred)) {
        primary = preferred;
    } else {
        const std::vector<JobItem>& items = model_.document().items;
        for (auto item = items.rbegin(); item != items.rend() && !ids.isEmpty(); ++item) {
            if (ids.contains(item->id)) {
                primary = item->id;
                break;
            }
        }
    }
    // Taken over, not copied: a set of every item is large.
    ItemIDs extra = std::move(ids);
    if (primary)
        extra.remove(*primary);

    const AppModel::Batch batch(model_);
    const KeepingExtraSelection keeping(model_);
    model_.setSelection(primary);
    model_.setExtraSelection(std::move(extra));
}

void Selection::selectByClick(const std::optional<QUuid>& id, bool extend)
{
    if (!id) {
        if (!extend)
            model_.setSelection(std::nullopt);
        return;
    }
    const ItemIDs group = groupMemberIDs(model_, *id);
    if (!extend) {
        selectItems(group, id);
        return;
    }
    ItemIDs current = selectedIDs(model_);
    if (current.contains(group))
        current.subtract(group);
    else
        current.unite(group);
    selectItems(current, current.contains(*id) ? id : std::nullopt);
}

void Selection::selectInRect(bool extend, const Rect& rect)
{
    ItemIDs caught = extend ? selectedIDs(model_) : ItemIDs();
    const std::vector<JobItem>& items = model_.document().items;
    std::optional<QHash<QUuid, std::vector<QUuid>>> groups;
    for (const JobItem& item : items) {
        if (item.hidden || !item.bounds().intersects(rect))
            continue;
        if (!item.groupID) {
            caught.insert(item.id);
            continue;
        }
        if (!groups)
            groups = groupMembers(items);
        for (const QUuid& member : groups->value(*item.groupID))
            caught.insert(member);
    }
    selectItems(caught);
}

void Selection::selectAll()
{
    ItemIDs all;
    const std::vector<JobItem>& items = model_.document().items;
    all.reserve(qsizetype(items.size()));
    for (const JobItem& item : items)
        all.insert(item.id);
    const std::optional<QUuid> primary = model_.selection();
    selectItems(std::move(all), primary);
}

void Selection::setHidden(const ItemIDs& ids, bool hidden)
{
    const AppModel::Batch batch(model_);
    Document design = model_.documentToEdit();
    for (JobItem& item : design.items) {
        if (ids.contains(item.id))
            item.hidden = hidden;
    }
    model_.setDocument(std::move(design));
    if (hidden)
        selectItems(selectedIDs(model_).subtract(ids));
}

} // namespace kc
