#pragma once

#include "LaserCore/base/UserError.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace kc {

// Tells the work of one task that it has been cancelled. Tasks share it through the handle that
// holds it; work on other threads may read it, so the flag is atomic. It is only ever raised.
class CancelToken {
public:
    void cancel()
    {
        cancelled_.store(true, std::memory_order_release);
        std::vector<std::pair<std::uint64_t, std::function<void()>>> waiting;
        {
            const std::lock_guard lock(mutex_);
            waiting.swap(wakers_);
        }
        for (auto& [key, wake] : waiting)
            wake();
    }

    bool isCancelled() const { return cancelled_.load(std::memory_order_acquire); }

    // A task that resumes after a wait calls this first: cancelled work ends quietly (the error
    // report never shows `Cancelled`).
    void throwIfCancelled() const
    {
        if (isCancelled())
            throw Cancelled();
    }

    // Calls `wake` once, on the cancelling thread, when the token is cancelled; at once when it
    // already is. `wake` must only hand the news on (post it), never resume work in place: the
    // canceller is in the middle of its own operation. The key takes it back with `forget`.
    std::uint64_t whenCancelled(std::function<void()> wake) const
    {
        {
            const std::lock_guard lock(mutex_);
            if (!isCancelled()) {
                wakers_.emplace_back(++lastKey_, std::move(wake));
                return lastKey_;
            }
        }
        wake();
        return 0;
    }

    void forget(std::uint64_t key) const
    {
        const std::lock_guard lock(mutex_);
        std::erase_if(wakers_, [key](const auto& entry) { return entry.first == key; });
    }

private:
    std::atomic<bool> cancelled_{false};
    mutable std::mutex mutex_;
    mutable std::vector<std::pair<std::uint64_t, std::function<void()>>> wakers_;
    mutable std::uint64_t lastKey_ = 0;
};

} // namespace kc
