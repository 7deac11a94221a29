#pragma once

#include <QSemaphore>
#include <QThreadPool>

#include <memory>

namespace kc::test {

// Keeps every thread of `pool` busy until released. Awaiting a future that has already finished
// does not suspend, so a small job on an idle pool can run to its end before the test gets
// control back; with the pool held the job stays queued.
class PoolHold {
public:
    explicit PoolHold(QThreadPool& pool) : held_(pool.maxThreadCount())
    {
        for (int i = 0; i < held_; ++i)
            pool.start([started = started_, gate = gate_] {
                started->release();
                gate->acquire();
            });
        started_->acquire(held_);
    }
    ~PoolHold() { release(); }
    PoolHold(const PoolHold&) = delete;
    PoolHold& operator=(const PoolHold&) = delete;

    void release()
    {
        gate_->release(held_);
        held_ = 0;
    }

private:
    std::shared_ptr<QSemaphore> started_ = std::make_shared<QSemaphore>();
    std::shared_ptr<QSemaphore> gate_ = std::make_shared<QSemaphore>();
    int held_ = 0;
};

} // namespace kc::test
