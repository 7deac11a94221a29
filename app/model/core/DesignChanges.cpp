#include "app/model/core/DesignChanges.h"

#include <algorithm>

namespace kc {

bool DesignChanges::compare(const Document& before, const Document& after)
{
    // Every field but the items, compared as the design's own equality would. The binding stops
    // compiling when the design gains a field, so that none is ever left out here.
    const auto& [layers, items, sheetCount, usesYourSettings, groupNames] = after;
    const bool restEqual = before.layers == layers && before.sheetCount == sheetCount
        && before.usesYourSettings == usesYourSettings && before.groupNames == groupNames;

    const std::size_t common = std::min(before.items.size(), items.size());
    last_.assign(items.size(), 1);
    bool itemsEqual = before.items.size() == items.size();
    for (std::size_t place = 0; place < common; ++place) {
        const bool same = before.items[place] == items[place];
        last_[place] = same ? 0 : 1;
        itemsEqual = itemsEqual && same;
    }
    return restEqual && itemsEqual;
}

void DesignChanges::recorded(std::uint64_t base)
{
    base_ = base;
    sinceBase_ = last_;
}

void DesignChanges::joined()
{
    // Places the design did not have before are new (marked in the last change); places beyond
    // its end are gone.
    const std::size_t kept = std::min(sinceBase_.size(), last_.size());
    for (std::size_t place = 0; place < kept; ++place)
        sinceBase_[place] |= last_[place];
    sinceBase_.resize(last_.size(), 1);
}

void DesignChanges::forget()
{
    base_.reset();
    sinceBase_.clear();
}

const DesignChanges::Places* DesignChanges::since(std::uint64_t base) const
{
    return base_ == base ? &sinceBase_ : nullptr;
}

} // namespace kc
