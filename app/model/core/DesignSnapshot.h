#pragma once

#include "LaserCore/document/Document.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace kc {

// One design kept in the undo history. Items are held as shared immutable values: a snapshot
// made next to another one reuses that one's items wherever they are equal, so a history of a
// hundred small edits to a large design holds the design about once, not a hundred times. Items
// sit in runs of fixed length, and a run whose items are all shared is shared whole, so an edit
// of one item costs one run and one item, not a list as long as the design.
//
// A snapshot never changes after it is made.
class DesignSnapshot {
public:
    DesignSnapshot() = default;

    // Per place of a design: 1 when its item may differ from the neighbour's item there.
    using ChangedPlaces = std::vector<std::uint8_t>;

    // `design` kept, sharing every item equal to the item of `neighbour` with the same
    // identifier. The neighbour (the snapshot made just before, usually) may be null. When the
    // places that changed since the neighbour are known, the items elsewhere are taken from it
    // without being compared.
    static DesignSnapshot of(const Document& design, const DesignSnapshot* neighbour = nullptr,
                             const ChangedPlaces* changed = nullptr);
    // The same, taking the items of a design that is no longer needed instead of copying them.
    // The design is left with its list of items emptied, its memory kept for the caller to reuse.
    static DesignSnapshot of(Document&& design, const DesignSnapshot* neighbour = nullptr,
                             const ChangedPlaces* changed = nullptr);
    // The same for a design that is shared (a worker may still read it): its items are shared
    // with it instead of being copied, and the snapshot keeps the whole design for as long as any
    // of them is needed.
    static DesignSnapshot of(std::shared_ptr<const Document> design, const DesignSnapshot* neighbour = nullptr,
                             const ChangedPlaces* changed = nullptr);

    // Distinguishes this snapshot (and its copies) from every other made in the process.
    std::uint64_t serial() const { return serial_; }

    // The revision of the design it holds (see `AppModel::designRevision`).
    std::uint64_t revision() const { return revision_; }
    // This snapshot, recorded as holding the design's revision `revision`.
    DesignSnapshot withRevision(std::uint64_t revision) &&
    {
        revision_ = revision;
        return std::move(*this);
    }

    // The design as it was recorded.
    Document document() const;

    std::size_t itemCount() const { return itemCount_; }
    const JobItem& item(std::size_t index) const;
    // True when both snapshots hold the very same stored item at `index` (for tests and
    // measurements of the sharing).
    bool sharesItem(const DesignSnapshot& other, std::size_t index) const;

private:
    using SharedItem = std::shared_ptr<const JobItem>;
    using Run = std::vector<SharedItem>;
    static constexpr std::size_t runLength = 64;

    // `owner`, when given, holds `design`: its items are shared with it rather than copied.
    template <typename Design>
    static DesignSnapshot make(Design&& design, const DesignSnapshot* neighbour, const ChangedPlaces* changed,
                               const std::shared_ptr<const Document>* owner = nullptr);

    const SharedItem& sharedItem(std::size_t index) const;

    Document rest_; // everything but the items
    std::vector<std::shared_ptr<const Run>> runs_;
    std::size_t itemCount_ = 0;
    std::uint64_t serial_ = 0;
    std::uint64_t revision_ = 0;
};

} // namespace kc
