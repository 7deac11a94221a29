#pragma once

#include "LaserCore/document/Document.h"
#include "app/model/core/AppModelTypes.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace kc {

// The rows of the object list, worked out from the design: one row per ungrouped item and one
// per group, in design order, a group standing where its first member stands and followed by
// its members while it is open.
namespace ObjectListRows {

struct Row {
    enum class Kind { item, group };

    Kind kind = Kind::item;
    // An item row's item, a group row's group.
    QUuid key;
    // Item rows: the item's place in the design. Group rows: the members' places, design order.
    std::size_t item = 0;
    std::vector<std::size_t> members;
    bool indented = false; // an item listed under its open group

    bool operator==(const Row&) const = default;

    // The item's id in UUID text form, or "group-" and the group's.
    QString id() const;
};

// One pass over the items with a map from group to members.
std::vector<Row> rows(const Document& design, const QSet<QUuid>& open);

// "120×45 mm": width and height cut to whole millimetres.
QString sizeText(double width, double height);
// The size text of a group: from the union of its members' bounds.
QString groupSizeText(const Document& design, const Row& group);

// Every member is hidden.
bool allHidden(const Document& design, const Row& group);
// Every member is selected; `selectedPlaces` are the selected items' places in design order.
bool allSelected(const Row& group, const std::vector<std::size_t>& selectedPlaces);
std::vector<QUuid> memberIDs(const Document& design, const Row& group);

// A Shift or Ctrl click on an item: the selection with the item taken out or put in, and the
// item as primary when it was put in.
struct Toggle {
    ItemIDs ids;
    std::optional<QUuid> primary;
};
Toggle toggled(const ItemIDs& selected, const QUuid& item);

} // namespace ObjectListRows

} // namespace kc
