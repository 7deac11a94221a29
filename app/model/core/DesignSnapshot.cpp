#include "app/model/core/DesignSnapshot.h"

#include <QHash>

#include <algorithm>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace kc {

namespace {

// Finds the neighbour's item for an item of the new design: at the same place first (the usual
// case: an edit moves or reshapes items, it rarely reorders them), else by identifier.
class NeighbourItems {
public:
    using Lookup = std::function<const std::shared_ptr<const JobItem>*(std::size_t)>;

    NeighbourItems(std::size_t count, Lookup at) : count_(count), at_(std::move(at)) {}

    const std::shared_ptr<const JobItem>* find(const JobItem& item, std::size_t index)
    {
        if (index < count_) {
            const auto* candidate = at_(index);
            if ((*candidate)->id == item.id)
                return candidate;
        }
        if (!byId_) {
            byId_.emplace();
            byId_->reserve(qsizetype(count_));
            // Backwards, so that the first item with an identifier is the one kept.
            for (std::size_t i = count_; i-- > 0;) {
                const auto* stored = at_(i);
                byId_->insert((*stored)->id, stored);
            }
        }
        return byId_->value(item.id, nullptr);
    }

private:
    std::size_t count_;
    Lookup at_;
    std::optional<QHash<QUuid, const std::shared_ptr<const JobItem>*>> byId_;
};

} // namespace

template <typename Design>
DesignSnapshot DesignSnapshot::make(Design&& design, const DesignSnapshot* neighbour)
{
    constexpr bool taking = !std::is_lvalue_reference_v<Design>;
    DesignSnapshot snapshot;
    snapshot.itemCount_ = design.items.size();
    NeighbourItems neighbours(neighbour ? neighbour->itemCount_ : 0,
                              [neighbour](std::size_t index) { return &neighbour->sharedItem(index); });

    for (std::size_t start = 0; start < design.items.size(); start += runLength) {
        const std::size_t end = std::min(start + runLength, design.items.size());
        auto run = std::make_shared<Run>();
        run->reserve(end - start);
        for (std::size_t index = start; index < end; ++index) {
            auto& item = design.items[index];
            const SharedItem* shared = neighbours.find(item, index);
            if (shared && **shared == item) {
                run->push_back(*shared);
            } else if constexpr (taking) {
                run->push_back(std::make_shared<const JobItem>(std::move(item)));
            } else {
                run->push_back(std::make_shared<const JobItem>(item));
            }
        }
        const std::size_t runIndex = start / runLength;
        const bool sameRun = neighbour && runIndex < neighbour->runs_.size()
            && *neighbour->runs_[runIndex] == *run; // compares the stored items' addresses only
        snapshot.runs_.push_back(sameRun ? neighbour->runs_[runIndex] : std::shared_ptr<const Run>(std::move(run)));
    }

    if constexpr (taking) {
        design.items.clear();
        snapshot.rest_ = std::move(design);
    } else {
        snapshot.rest_.layers = design.layers;
        snapshot.rest_.sheetCount = design.sheetCount;
        snapshot.rest_.usesYourSettings = design.usesYourSettings;
        snapshot.rest_.groupNames = design.groupNames;
    }
    return snapshot;
}

DesignSnapshot DesignSnapshot::of(const Document& design, const DesignSnapshot* neighbour)
{
    return make(design, neighbour);
}

DesignSnapshot DesignSnapshot::of(Document&& design, const DesignSnapshot* neighbour)
{
    return make(std::move(design), neighbour);
}

Document DesignSnapshot::document() const
{
    Document design = rest_;
    design.items.reserve(itemCount_);
    for (const auto& run : runs_) {
        for (const SharedItem& item : *run)
            design.items.push_back(*item);
    }
    return design;
}

const DesignSnapshot::SharedItem& DesignSnapshot::sharedItem(std::size_t index) const
{
    return (*runs_[index / runLength])[index % runLength];
}

const JobItem& DesignSnapshot::item(std::size_t index) const
{
    return *sharedItem(index);
}

bool DesignSnapshot::sharesItem(const DesignSnapshot& other, std::size_t index) const
{
    return index < itemCount_ && index < other.itemCount_ && sharedItem(index) == other.sharedItem(index);
}

} // namespace kc
