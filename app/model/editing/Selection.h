#pragma once

#include "LaserCore/document/JobItem.h"
#include "LaserCore/geometry/Rect.h"
#include "app/model/core/AppModelTypes.h"

#include <QUuid>

#include <cstddef>
#include <optional>
#include <vector>

namespace kc {

class AppModel;

// Which items the next command acts on: one primary item (`selection`) and the items selected
// besides it (`extraSelection`). Commands read the selection through the reads here; every way of
// choosing items writes it through `selectItems`, which keeps the two parts consistent. Groups are
// chosen as wholes.
//
// Identifiers that no longer name an item may stay selected; the reads go through the design and
// so pass over them.
class Selection {
public:
    // `model` must outlive this object.
    explicit Selection(AppModel& model);

    // `extraSelection` plus `selection` when there is one.
    static ItemIDs selectedIDs(const AppModel& model);
    // How many identifiers `selectedIDs` holds, without gathering them into one set: the views
    // ask at each change, and a set of 100 000 takes the window some milliseconds to copy.
    static qsizetype selectedCount(const AppModel& model);
    // Places in the design's items of the selected items, in design order.
    static std::vector<std::size_t> selectedIndices(const AppModel& model);
    // The selected items in design order.
    static std::vector<JobItem> selectedItems(const AppModel& model);
    // The union of the selected items' bounds (rotation and flips applied); nothing when no
    // selected identifier names an item. The bounds of a straight line count.
    static std::optional<Rect> selectionBounds(const AppModel& model);
    // The first item whose identifier is the primary selection.
    static std::optional<JobItem> selectedItem(const AppModel& model);
    // The identifiers of the item's whole group, hidden members included; the identifier alone
    // for an item without a group or one not in the design.
    static ItemIDs groupMemberIDs(const AppModel& model, const QUuid& id);

    // Puts `item` in place of the first item with its identifier, in one assignment; nothing, or
    // an identifier not in the design, changes nothing.
    void setSelectedItem(const std::optional<JobItem>& item);

    // Selects exactly `ids`: `preferred` becomes primary when `ids` holds it, else the topmost
    // item `ids` names, else none. The primary is never also an extra.
    void selectItems(ItemIDs ids, const std::optional<QUuid>& preferred = std::nullopt);

    // A click on `id` (nothing: empty bed). Without `extend` the clicked item's group becomes the
    // selection with the clicked item primary; with it the group is added, or taken out when it
    // is wholly selected already.
    void selectByClick(const std::optional<QUuid>& id, bool extend);

    // A marquee: every visible item whose bounds meet `rect` joins with its whole group; the
    // topmost becomes primary. With `extend` the current selection stays too.
    void selectInRect(bool extend, const Rect& rect);

    // Every item, hidden ones included; the primary item stays primary.
    void selectAll();

    // Hides or shows the items; hidden items leave the selection and the topmost remaining one
    // becomes primary. Shown items are not selected.
    void setHidden(const ItemIDs& ids, bool hidden);

private:
    AppModel& model_;
};

} // namespace kc
