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
        std::vector<std::function<void()>> waking;
        {
            const std::lock_guard lock(mutex_);
            for (Waker& waker : wakers_) {
                if (!waker.woken)
                    waking.push_back(waker.wake);
                waker.woken = true;
            }
            // A wait that can end in place stays known until it has ended (it forgets itself), so
            // that `cancelAndEndWaits` still finds it while its wake is on the way.
            std::erase_if(wakers_, [](const Waker& waker) { return !waker.endInPlace; });
        }
        for (const std::function<void()>& wake : waking)
            wake();
    }

    // UI thread, for an owner going away: cancels, and the waits that can end in place (the
    // sleeps) end here, woken already or not, rather than on a later turn of the event loop,
    // which may never come (the application quitting) and would leave their tasks' frames behind.
    // Only for tokens whose tasks, once their wait ends cancelled, return without touching their
    // owner.
    void cancelAndEndWaits()
    {
        cancelled_.store(true, std::memory_order_release);
        std::vector<Waker> waiting;
        {
            const std::lock_guard lock(mutex_);
            waiting.swap(wakers_);
        }
        for (Waker& waker : waiting) {
            if (waker.endInPlace)
                waker.endInPlace();
            else if (!waker.woken)
                waker.wake();
        }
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
    // canceller is in the middle of its own operation. `endInPlace`, when given, is what
    // `cancelAndEndWaits` calls instead: it ends the wait at once. The key takes both back with
    // `forget`.
    std::uint64_t whenCancelled(std::function<void()> wake, std::function<void()> endInPlace = {}) const
    {
        {
            const std::lock_guard lock(mutex_);
            if (!isCancelled()) {
                wakers_.push_back(Waker{++lastKey_, std::move(wake), std::move(endInPlace), false});
                return lastKey_;
            }
        }
        wake();
        return 0;
    }

    void forget(std::uint64_t key) const
    {
        const std::lock_guard lock(mutex_);
        std::erase_if(wakers_, [key](const Waker& waker) { return waker.key == key; });
    }

private:
    struct Waker {
        std::uint64_t key;
        std::function<void()> wake;
        std::function<void()> endInPlace;
        bool woken = false;
    };

    std::atomic<bool> cancelled_{false};
    mutable std::mutex mutex_;
    mutable std::vector<Waker> wakers_;
    mutable std::uint64_t lastKey_ = 0;
};

} // namespace kc
