#pragma once

#include "app/model/core/Sleeper.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace kc::test {

// A sleeper whose time moves only when the test says so. Cancelled sleeps wake through the event
// loop, as with the real one.
class FakeSleeper final : public Sleeper {
public:
    QCoro::Task<bool> sleep(double seconds, std::shared_ptr<const CancelToken> token) override
    {
        if (token && token->isCancelled())
            co_return false;
        const std::shared_ptr<PendingSleep> pending = PendingSleep::start(std::move(token));
        waits_.push_back({now_ + seconds, pending});
        co_return co_await pending->done();
    }

    // Moves the time on; every sleep due by then resumes here, the earliest first. Sleeps that
    // the resumed tasks start are due from the moment they start.
    void advance(double seconds)
    {
        const double until = now_ + seconds;
        for (;;) {
            std::erase_if(waits_, [](const Wait& wait) { return wait.sleep->isFinished(); });
            const auto due = std::min_element(waits_.begin(), waits_.end(),
                                              [](const Wait& a, const Wait& b) { return a.due < b.due; });
            if (due == waits_.end() || due->due > until)
                break;
            now_ = std::max(now_, due->due);
            const std::shared_ptr<PendingSleep> sleep = due->sleep;
            sleep->finish(true);
        }
        now_ = until;
    }

    double now() const { return now_; }
    // Sleeps started and not finished.
    int sleeping() const
    {
        return int(std::count_if(waits_.begin(), waits_.end(),
                                 [](const Wait& wait) { return !wait.sleep->isFinished(); }));
    }

private:
    struct Wait {
        double due;
        std::shared_ptr<PendingSleep> sleep;
    };

    double now_ = 0;
    std::vector<Wait> waits_;
};

} // namespace kc::test
