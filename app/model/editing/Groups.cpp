/*
 * Decides whether the selection can be grouped or ungrouped, finds the group it stands for, and
 * makes or dissolves groups. A group has no object of its own: it is the set of items sharing a
 * groupID, plus an optional name kept in the document. The questions therefore scan the items each
 * time, and both edits change a document from the model and set it back whole.
 */
#include "app/model/editing/Groups.h"

#include "app/model/core/AppModel.h"
#include "app/model/editing/Selection.h"

#include <algorithm>

namespace kc {

Groups::Groups(AppModel& model)
    : model_(model)
{
}

bool Groups::canGroup(const AppModel& model)
{
    if (Selection::selectedCount(model) < 2)
        return false;
    const std::vector<JobItem>& items = model.document().items;
    const std::vector<std::size_t> selected = Selection::selectedIndices(model);
    if (selected.empty())
        return true; // no distinct value at all is not exactly one
    // Exactly one distinct group value (none counting as a value) that is a group: already grouped.
    const std::optional<QUuid>& first = items[selected.front()].groupID;
    // Two items of group A give one value that is a group, so the answer is no. One of A with one
    // ungrouped gives two values, and two ungrouped items share the empty value; both can be
    // grouped.
    const bool oneValue = std::all_of(selected.begin(), selected.end(),
                                      [&](std::size_t index) { return items[index].groupID == first; });
    return !oneValue || !first;
}

bool Groups::canUngroup(const AppModel& model)
{
    const std::vector<JobItem>& items = model.document().items;
    const std::vector<std::size_t> selected = Selection::selectedIndices(model);
    return std::any_of(selected.begin(), selected.end(),
                       [&](std::size_t index) { return items[index].groupID.has_value(); });
}

std::optional<QUuid> Groups::selectedGroupID(const AppModel& model)
{
    const std::vector<JobItem>& items = model.document().items;
    const std::vector<std::size_t> selected = Selection::selectedIndices(model);
    if (selected.size() < 2)
        return std::nullopt;
    const std::optional<QUuid> group = items[selected.front()].groupID;
    if (!group)
        return std::nullopt;
    if (!std::all_of(selected.begin(), selected.end(), [&](std::size_t index) { return items[index].groupID == group; }))
        return std::nullopt;
    // The selection must be the whole group: with two of a group's three items selected, the count
    // is 3 against 2 and no group is reported.
    const auto members = std::count_if(items.begin(), items.end(), [&](const JobItem& item) { return item.groupID == group; });
    if (std::size_t(members) != selected.size())
        return std::nullopt;
    return group;
}

QString Groups::groupName(const AppModel& model, const QUuid& group)
{
    const Document& design = model.document();
    if (std::optional<QString> name = design.groupName(group))
        return *name;
    const auto members =
        std::count_if(design.items.begin(), design.items.end(), [&](const JobItem& item) { return item.groupID == group; });
    return QStringLiteral("Group of ") + QString::number(members);
}

// For callers that already know the member count: it spares the scan over all items and is used
// only when the group has no name.
QString Groups::groupName(const AppModel& model, const QUuid& group, std::size_t members)
{
    if (std::optional<QString> name = model.document().groupName(group))
        return *name;
    return QStringLiteral("Group of ") + QString::number(members);
}

void Groups::groupSelection()
{
    const ItemIDs ids = Selection::selectedIDs(model_);
    if (ids.size() < 2)
        return;
    // An item holds one group at most, so selected items that were in other groups leave them for
    // the new one.
    const QUuid group = QUuid::createUuid();
    Document design = model_.documentToEdit();
    for (JobItem& item : design.items) {
        if (ids.contains(item.id))
            item.groupID = group;
    }
    model_.setDocument(std::move(design));
}

void Groups::ungroupSelection()
{
    const ItemIDs ids = Selection::selectedIDs(model_);
    Document design = model_.documentToEdit();
    // Only selected items lose their group; members outside the selection keep theirs.
    for (JobItem& item : design.items) {
        if (ids.contains(item.id))
            item.groupID.reset();
    }
    // Pruning follows the loop because only then does the document show which groups still have
    // members.
    design.pruneGroupNames();
    model_.setDocument(std::move(design));
}

} // namespace kc
