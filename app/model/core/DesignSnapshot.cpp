/*
 * Builds a snapshot by walking the design in runs of fixed length and taking as much as it can
 * from the neighbouring snapshot: a whole run, else single items, else new storage. The three
 * public ways in share one template, which moves, aliases or copies the items that found no equal.
 * Reading back goes from an index to its run and its place there, which works because every run
 * but the last is full.
 */
#include "app/model/core/DesignSnapshot.h"

#include <QHash>

#include <algorithm>
#include <atomic>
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

    // The pointers that `at` returns must stay valid while this object is used, because the index
    // stores them.
    NeighbourItems(std::size_t count, Lookup at) : count_(count), at_(std::move(at)) {}

    // Matches by identifier alone, so the caller must still compare the contents; null when the
    // neighbour has no such item.
    const std::shared_ptr<const JobItem>* find(const JobItem& item, std::size_t index)
    {
        if (index < count_) {
            const auto* candidate = at_(index);
            if ((*candidate)->id == item.id)
                return candidate;
        }
        // The index waits for the first item not found at its own place, so an edit that keeps the
        // order never pays for hashing the design.
        if (!built_) {
            built_ = true;
            byId_.reserve(qsizetype(count_));
            // Backwards, so that the first item with an identifier is the one kept.
            for (std::size_t i = count_; i-- > 0;) {
                const auto* stored = at_(i);
                byId_.insert((*stored)->id, stored);
            }
        }
        return byId_.value(item.id, nullptr);
    }

private:
    std::size_t count_;
    Lookup at_;
    bool built_ = false;
    QHash<QUuid, const std::shared_ptr<const JobItem>*> byId_;
};

} // namespace

template <typename Design>
DesignSnapshot DesignSnapshot::make(Design&& design, const DesignSnapshot* neighbour, const ChangedPlaces* changed,
                                    const std::shared_ptr<const Document>* owner)
{
    // Atomic, so snapshots made on different threads still get distinct serials. The first one is
    // 1, which leaves 0 to default-made snapshots.
    static std::atomic<std::uint64_t> serials{0};
    // An rvalue argument deduces a plain type and a const lvalue deduces a reference, so this
    // tells whether the items may be moved from.
    constexpr bool taking = !std::is_lvalue_reference_v<Design>;
    DesignSnapshot snapshot;
    snapshot.serial_ = ++serials;
    if (!neighbour)
        changed = nullptr;
    // Known unchanged: the neighbour holds an equal item at this place.
    const auto unchanged = [&](std::size_t place) {
        // Places beyond the list of changes or beyond the neighbour's end count as possibly
        // changed, so they fall through to a real comparison.
        return changed && place < changed->size() && !(*changed)[place] && place < neighbour->itemCount_;
    };
    snapshot.itemCount_ = design.items.size();
    NeighbourItems neighbours(neighbour ? neighbour->itemCount_ : 0,
                              [neighbour](std::size_t index) { return &neighbour->sharedItem(index); });

    // With runs of 64, a design of 150 items gives runs of 64, 64 and 22.
    for (std::size_t start = 0; start < design.items.size(); start += runLength) {
        const std::size_t length = std::min(runLength, design.items.size() - start);
        const std::size_t runIndex = start / runLength;
        const Run* neighbourRun =
            neighbour && runIndex < neighbour->runs_.size() ? neighbour->runs_[runIndex].get() : nullptr;

        // Most runs are unchanged in place: they are shared whole, without touching their items.
        std::size_t equalInPlace = 0;
        // A last run that grew from 22 to 23 items cannot be shared whole, but its first 22 items
        // can still be shared one by one below.
        if (neighbourRun && neighbourRun->size() == length) {
            while (equalInPlace < length
                   && (unchanged(start + equalInPlace)
                       || *(*neighbourRun)[equalInPlace] == design.items[start + equalInPlace]))
                ++equalInPlace;
        }
        if (equalInPlace == length) {
            snapshot.runs_.push_back(neighbour->runs_[runIndex]);
            continue;
        }

        auto run = std::make_shared<Run>();
        run->reserve(length);
        for (std::size_t offset = 0; offset < length; ++offset) {
            auto& item = design.items[start + offset];
            if (offset < equalInPlace) {
                run->push_back((*neighbourRun)[offset]);
                continue;
            }
            if (unchanged(start + offset)) {
                run->push_back(neighbour->sharedItem(start + offset));
                continue;
            }
            // The same identifier may carry edited contents, hence the equality test before
            // sharing.
            const SharedItem* shared = neighbours.find(item, start + offset);
            if (shared && **shared == item) {
                run->push_back(*shared);
            } else if constexpr (taking) {
                run->push_back(std::make_shared<const JobItem>(std::move(item)));
            } else if (owner) {
                // The aliasing constructor points at the item inside the design while counting a
                // reference to the whole design, so nothing is copied.
                run->push_back(SharedItem(*owner, &item));
            } else {
                run->push_back(std::make_shared<const JobItem>(item));
            }
        }
        snapshot.runs_.push_back(std::move(run));
    }

    if constexpr (taking) {
        // The list's memory stays with the design given (for its owner to reuse or free), not
        // with the snapshot.
        design.items.clear();
        // The emptied list is set aside before the design is moved, as the move would otherwise
        // carry its capacity into the snapshot.
        std::vector<JobItem> emptied = std::move(design.items);
        snapshot.rest_ = std::move(design);
        snapshot.rest_.items = std::vector<JobItem>();
        design.items = std::move(emptied);
    } else {
        // Copied field by field to avoid copying the items. A field added to the design must be
        // added here too, or document() would lose it.
        snapshot.rest_.layers = design.layers;
        snapshot.rest_.sheetCount = design.sheetCount;
        snapshot.rest_.usesYourSettings = design.usesYourSettings;
        snapshot.rest_.groupNames = design.groupNames;
    }
    return snapshot;
}

DesignSnapshot DesignSnapshot::of(const Document& design, const DesignSnapshot* neighbour,
                                  const ChangedPlaces* changed)
{
    return make(design, neighbour, changed);
}

DesignSnapshot DesignSnapshot::of(Document&& design, const DesignSnapshot* neighbour, const ChangedPlaces* changed)
{
    return make(std::move(design), neighbour, changed);
}

DesignSnapshot DesignSnapshot::of(std::shared_ptr<const Document> design, const DesignSnapshot* neighbour,
                                  const ChangedPlaces* changed)
{
    const Document& held = *design;
    // Passed as a const lvalue, so the items are never moved out of a design others may be
    // reading.
    return make(held, neighbour, changed, &design);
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
    // No bounds check: the index must be below itemCount_. Index 130 is place 2 of run 2.
    return (*runs_[index / runLength])[index % runLength];
}

const JobItem& DesignSnapshot::item(std::size_t index) const
{
    return *sharedItem(index);
}

bool DesignSnapshot::sharesItem(const DesignSnapshot& other, std::size_t index) const
{
    // Compares the pointers, so equal items stored separately give false.
    return index < itemCount_ && index < other.itemCount_ && sharedItem(index) == other.sharedItem(index);
}

} // namespace kc
