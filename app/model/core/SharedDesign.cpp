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

} // namespace kc
