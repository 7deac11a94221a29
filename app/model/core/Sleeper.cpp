#include "app/model/core/Sleeper.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

namespace kc {

std::shared_ptr<PendingSleep> PendingSleep::start(std::shared_ptr<const CancelToken> token)
{
    std::shared_ptr<PendingSleep> sleep(new PendingSleep(std::move(token)));
    if (sleep->token_) {
        const std::weak_ptr<PendingSleep> weak(sleep);
        sleep->wakeKey_ = sleep->token_->whenCancelled([weak] { finishLater(weak, false); },
                                                       [weak] {
                                                           if (const std::shared_ptr<PendingSleep> pending = weak.lock())
                                                               pending->finish(false);
                                                       });
    }
    return sleep;
}

PendingSleep::~PendingSleep()
{
    if (token_ && wakeKey_ != 0)
        token_->forget(wakeKey_);
}

void PendingSleep::finish(bool wholeTime)
{
    if (finished_)
        return;
    finished_ = true;
    wholeTime_ = wholeTime;
    if (token_ && wakeKey_ != 0) {
        token_->forget(wakeKey_);
        wakeKey_ = 0;
    }
    // The task may end here and drop the last other reference to this sleep.
    const std::shared_ptr<PendingSleep> keep = shared_from_this();
    if (const std::coroutine_handle<> task = std::exchange(task_, nullptr))
        task.resume();
}

void PendingSleep::finishLater(const std::weak_ptr<PendingSleep>& sleep, bool wholeTime)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    QMetaObject::invokeMethod(
        application,
        [sleep, wholeTime] {
            if (const std::shared_ptr<PendingSleep> pending = sleep.lock())
                pending->finish(wholeTime);
        },
        Qt::QueuedConnection);
}

QCoro::Task<bool> TimerSleeper::sleep(double seconds, std::shared_ptr<const CancelToken> token)
{
    if (token && token->isCancelled())
        co_return false;
    const std::shared_ptr<PendingSleep> pending = PendingSleep::start(std::move(token));
    // Never early: whole milliseconds rounded up. A time that is not a number sleeps not at all.
    const double milliseconds = std::isnan(seconds) ? 0.0 : std::ceil(seconds * 1000.0);
    const double longest = double(std::numeric_limits<int>::max());
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    // Through the event loop rather than from inside the timer's signal: the task that resumes
    // ends this frame, and with it the timer.
    QObject::connect(&timer, &QTimer::timeout, &timer,
                     [weak = std::weak_ptr<PendingSleep>(pending)] { PendingSleep::finishLater(weak, true); });
    timer.start(int(std::clamp(milliseconds, 0.0, longest)));
    co_return co_await pending->done();
}

} // namespace kc
