#pragma once

#include "LaserCore/document/JobItem.h"

#include <QCache>
#include <QHash>
#include <QPainterPath>
#include <QUuid>

#include <cstddef>
#include <memory>
#include <vector>

namespace kc {

// Every item's outline as a painter path, so that a repaint converts no points and lays out no
// text. A path is in bed millimetres relative to the item's (x, y) corner: an item that moves
// keeps its path, and the painter places it. Paths are shared by items of the same shape and
// kept while they fit a budget of path elements.
class OutlineCache {
public:
    // Path elements kept beyond those of the current design.
    static constexpr qsizetype elementBudget = 4'000'000;

    OutlineCache();

    // The design's items changed: the next `outlines` call looks at them again.
    void designChanged() { current_ = false; }

    // One path per item, in item order; an empty path for pictures and for items with nothing
    // to outline. Valid until the next call.
    const std::vector<const QPainterPath*>& outlines(const std::vector<JobItem>& items);

    // The outline of one item, as `outlines` makes it.
    static QPainterPath outlineOf(const JobItem& item);

private:
    struct Entry;
    // A shape by value (the item's fields its outline depends on) and its hash.
    struct Key {
        const JobItem* item = nullptr;
        std::size_t hash = 0;
        std::shared_ptr<const Entry> owner; // set on the cache's own copy of a key
        bool operator==(const Key& other) const;
    };
    friend std::size_t qHash(const Key& key, std::size_t seed) noexcept { return key.hash ^ seed; }

    std::shared_ptr<const Entry> entryFor(const JobItem& item);

    QCache<Key, std::shared_ptr<const Entry>> byShape_;
    QHash<QUuid, std::shared_ptr<const Entry>> byID_;  // the items of the latest design
    std::vector<std::shared_ptr<const Entry>> entries_; // by item index, for the latest design
    std::vector<const QPainterPath*> paths_;
    bool current_ = false;
};

} // namespace kc
