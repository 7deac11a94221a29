#pragma once

#include "app/model/core/CancelToken.h"

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <cstdint>
#include <memory>

namespace kc {

// An awaitable sleep on the monotonic clock. Tasks sleep through this port, so tests move the
// time on by hand (tests/support/FakeSleeper.h).
class Sleeper {
public:
    virtual ~Sleeper() = default;

    // Resumes the awaiting task on the UI thread after `seconds`, or soon after `token` (when
    // given) is cancelled; true when the whole time passed. The sleeper must outlive the sleep.
    virtual QCoro::Task<bool> sleep(double seconds, std::shared_ptr<const CancelToken> token) = 0;
};

// Sleeps on a precise timer of the UI thread's event loop.
class TimerSleeper final : public Sleeper {
public:
    QCoro::Task<bool> sleep(double seconds, std::shared_ptr<const CancelToken> token) override;
};

// One sleep being waited out, for sleepers to build on. The sleeper calls `finish(true)` when
// the time is up; cancelling the token finishes it with false. The first finish wins, and the
// cancellation reaches it through the event loop, so the canceller never runs the sleeping task's
// continuation in the middle of its own work; only `CancelToken::cancelAndEndWaits` (an owner
// going away) finishes it in place. `co_await done()` gives whether the whole
// time passed.
class PendingSleep : public std::enable_shared_from_this<PendingSleep> {
public:
    static std::shared_ptr<PendingSleep> start(std::shared_ptr<const CancelToken> token);
    ~PendingSleep();

    PendingSleep(const PendingSleep&) = delete;
    PendingSleep& operator=(const PendingSleep&) = delete;

    // UI thread. Resumes the waiting task in place.
    void finish(bool wholeTime);
    // Any thread: posts finish to the UI thread's event loop; nothing when the sleep is gone.
    static void finishLater(const std::weak_ptr<PendingSleep>& sleep, bool wholeTime);
    bool isFinished() const { return finished_; }

    struct Awaiter {
        std::shared_ptr<PendingSleep> sleep;
        bool await_ready() const noexcept { return sleep->finished_; }
        void await_suspend(std::coroutine_handle<> task) noexcept { sleep->task_ = task; }
        bool await_resume() const noexcept { return sleep->wholeTime_; }
    };
    Awaiter done() { return Awaiter{shared_from_this()}; }

private:
    explicit PendingSleep(std::shared_ptr<const CancelToken> token) : token_(std::move(token)) {}

    std::shared_ptr<const CancelToken> token_;
    std::uint64_t wakeKey_ = 0;
    std::coroutine_handle<> task_;
    bool finished_ = false;
    bool wholeTime_ = false;
};

} // namespace kc
