#include "app/model/core/SharedDesign.h"

#include <atomic>
#include <utility>

namespace kc {

SharedDesign::Replaced SharedDesign::replace(Document next)
{
    Replaced replaced;
    if (design_.use_count() == 1) {
        // Only this thread makes shares, so nothing can take one now. A share released on another
        // thread was released after the last read through it: the fence orders those reads before
        // the design is changed here.
        std::atomic_thread_fence(std::memory_order_acquire);
        replaced.owned = std::exchange(*design_, std::move(next));
    } else {
        replaced.shared = std::move(design_);
        design_ = std::make_shared<Document>(std::move(next));
    }
    return replaced;
}

Document SharedDesign::copy()
{
    if (spareItems_.capacity() < design_->items.size())
        return *design_;
    // Every field named, so that a field the design gains stops this compiling until it is
    // copied here too.
    const auto& [layers, items, sheetCount, usesYourSettings, groupNames] = *design_;
    Document copied;
    copied.items = std::exchange(spareItems_, {});
    copied.items.assign(items.begin(), items.end()); // within the capacity it already has
    copied.layers = layers;
    copied.sheetCount = sheetCount;
    copied.usesYourSettings = usesYourSettings;
    copied.groupNames = groupNames;
    return copied;
}

void SharedDesign::recycle(Document&& dropped)
{
    if (dropped.items.capacity() <= spareItems_.capacity())
        return;
    dropped.items.clear();
    spareItems_ = std::move(dropped.items);
}

} // namespace kc
