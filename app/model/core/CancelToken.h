#pragma once

#include <atomic>

namespace kc {

// Tells the work of one task that it has been cancelled. Work on other threads may read it, so
// the flag is atomic; it is only ever raised.
class CancelToken {
public:
    void cancel() { cancelled_.store(true, std::memory_order_release); }
    bool isCancelled() const { return cancelled_.load(std::memory_order_acquire); }

private:
    std::atomic<bool> cancelled_{false};
};

} // namespace kc
