#pragma once

#include "LaserCore/document/Document.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kc {

// Which places of the design hold items that may differ from those of the last design the
// history recorded. Each document assignment compares the designs item by item once; keeping
// the places that differed lets the next history step share every other item with the step
// before without comparing the whole design a second time.
class DesignChanges {
public:
    // Per place of a design: 1 when its item may differ from the recorded design's item there.
    using Places = std::vector<std::uint8_t>;

    // Compares two successive designs; true when they are equal. The places that differ (and
    // every place one of them lacks) are kept as the last change.
    bool compare(const Document& before, const Document& after);

    // The last change was recorded as a new step: its designs before and after are the snapshot
    // `base` and the current design.
    void recorded(std::uint64_t base);
    // The last change joined the current step.
    void joined();
    // The relation between the current design and any recorded one is lost (undo and redo).
    void forget();

    // The places changed since the snapshot `base` was recorded; nothing when that is unknown.
    const Places* since(std::uint64_t base) const;

private:
    std::optional<std::uint64_t> base_;
    Places sinceBase_; // places of the current design
    Places last_;      // places of the design after the last change
};

} // namespace kc
