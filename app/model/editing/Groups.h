#pragma once

#include <QString>
#include <QUuid>

#include <cstddef>
#include <optional>

namespace kc {

class AppModel;

// Items that carry the same group identifier form a group: selected, lined up and copied as one.
// There is no group record; a group may have a name in the design. Group and Ungroup are one
// change of the design each and leave the selection as it is.
class Groups {
public:
    // `model` must outlive this object.
    explicit Groups(AppModel& model);

    // Two or more selected items that do not already all share one group.
    static bool canGroup(const AppModel& model);
    // Some selected item belongs to a group.
    static bool canUngroup(const AppModel& model);
    // The group when the selection is exactly one whole group (hidden members included).
    static std::optional<QUuid> selectedGroupID(const AppModel& model);
    // The group's stored name, else "Group of " and its number of items.
    static QString groupName(const AppModel& model, const QUuid& group);
    // The same for a group whose items are already counted (the object list's rows).
    static QString groupName(const AppModel& model, const QUuid& group, std::size_t members);

    // Puts the selected items (two or more) into one new, unnamed group.
    void groupSelection();
    // Takes the selected items out of their groups and drops names no group carries any more.
    void ungroupSelection();

private:
    AppModel& model_;
};

} // namespace kc
