/*
 * Builds the object list's rows from the design and answers questions about a group row. Rows
 * refer to items by their place in design.items, so they hold only for the design they were built
 * from and must be rebuilt after items are added, removed or reordered. The places are used as
 * indices without a range check.
 */
#include "app/model/panels/ObjectListRows.h"

#include "LaserCore/base/NumberText.h"
#include "LaserCore/base/Rounding.h"
#include "LaserCore/base/UuidText.h"

#include <QHash>

#include <algorithm>

namespace kc::ObjectListRows {

QString Row::id() const
{
    const QString text = UuidText::canonical(key);
    // The prefix keeps a group's id apart from an item's even if both had the same UUID.
    return kind == Kind::group ? QStringLiteral("group-") + text : text;
}

std::vector<Row> rows(const Document& design, const QSet<QUuid>& open)
{
    const std::vector<JobItem>& items = design.items;
    // Members of every group, gathered once; then each group is listed at its first member.
    QHash<QUuid, std::vector<std::size_t>> members;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].groupID)
            members[*items[i].groupID].push_back(i);
    }
    std::vector<Row> result;
    // This is the most rows there can be: one for each item and one for each group.
    result.reserve(items.size() + std::size_t(members.size()));
    QSet<QUuid> listed;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const JobItem& item = items[i];
        if (!item.groupID) {
            result.push_back(Row{Row::Kind::item, item.id, i, {}, false});
            continue;
        }
        // Later members are skipped because the group was written at its first one. For items A
        // and C in a group with B between them, an open group gives group, A, C, B and a closed
        // one gives group, B.
        if (listed.contains(*item.groupID))
            continue;
        listed.insert(*item.groupID);
        std::vector<std::size_t> group = members.value(*item.groupID);
        const bool isOpen = open.contains(*item.groupID);
        // The row gets its own copy of the places, as the loop below still reads them.
        result.push_back(Row{Row::Kind::group, *item.groupID, i, group, false});
        if (isOpen) {
            for (const std::size_t member : group)
                result.push_back(Row{Row::Kind::item, items[member].id, member, {}, true});
        }
    }
    return result;
}

QString sizeText(double width, double height)
{
    const auto whole = [](double value) {
        return NumberText::toQString(NumberText::integer(checkedTruncate<std::int64_t>(value).value_or(0)));
    };
    return whole(width) + QStringLiteral("×") + whole(height) + QStringLiteral(" mm");
}

QString groupSizeText(const Document& design, const Row& group)
{
    Rect bounds = Rect::nullRect();
    for (const std::size_t member : group.members)
        bounds = bounds.united(design.items[member].bounds());
    // With no bounds to join the rectangle is still null, and the text reads 0×0 mm.
    return bounds.isNull() ? sizeText(0, 0) : sizeText(bounds.width, bounds.height);
}

bool allHidden(const Document& design, const Row& group)
{
    // A group row without members counts as hidden here, whereas allSelected answers no for one.
    for (const std::size_t member : group.members) {
        if (!design.items[member].hidden)
            return false;
    }
    return true;
}

// std::includes needs both lists in ascending order. Members 1 and 4 are found in the selected
// places 0, 1, 4, but not in 1, 3.
bool allSelected(const Row& group, const std::vector<std::size_t>& selectedPlaces)
{
    // Both in design order: one walk along the two, no look-up per member.
    return !group.members.empty()
        && std::includes(selectedPlaces.begin(), selectedPlaces.end(), group.members.begin(), group.members.end());
}

std::vector<QUuid> memberIDs(const Document& design, const Row& group)
{
    std::vector<QUuid> ids;
    ids.reserve(group.members.size());
    // Design order is kept, since the places were gathered in that order.
    for (const std::size_t member : group.members)
        ids.push_back(design.items[member].id);
    return ids;
}

Toggle toggled(const ItemIDs& selected, const QUuid& item)
{
    // Works on a copy, so the caller's selection stays as it was. Taking an item out leaves
    // primary empty.
    Toggle result{selected, std::nullopt};
    if (result.ids.contains(item)) {
        result.ids.remove(item);
    } else {
        result.ids.insert(item);
        result.primary = item;
    }
    return result;
}

} // namespace kc::ObjectListRows
