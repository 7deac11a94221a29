#pragma once

#include "LaserCore/base/RunningCount.h"

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>

namespace kc {

// The application's own threads for long pure work: imports, tracing, packing, cut-outs,
// estimates, hashing. Never Qt's global pool: Qt's raster painting splits fills and picture
// scaling onto that pool and waits for them on the UI thread, so one long job there freezes the
// window until it ends (for good on a machine with one CPU, where that pool has one thread).
//
// The threads run below the UI thread's priority, so on a single CPU the window keeps answering
// while they work. There are at least two of them, so a job that was stopped and still finishes
// its current step does not hold up the next one; a job whose stop was asked (`run` with a stop
// token) also gives its place up to the next job at once.
//
// The pool is never destroyed: a job may still run when the process ends, and a pool's
// destructor would wait for it. `waitUntilIdle` tells the end of the process whether any job
// still runs.
class WorkerThreads {
public:
    // The pool itself, for work that needs it directly (a `QFutureWatcher`, a test holding every
    // thread). Work handed straight to it is not counted by `running`.
    static QThreadPool& pool();

    // Runs `work` on one of the threads; its result or exception comes back through the future.
    template <typename Work>
    static QFuture<std::invoke_result_t<Work>> run(Work work)
    {
        return QtConcurrent::run(&pool(), [work = std::move(work), job = countedJob()]() mutable {
            const Job running = std::move(job); // counted until the work returns or throws
            settleThread();
            return work();
        });
    }

    // As `run`, for work that looks at `stop` and ends early once it is requested. From the
    // request on, the job no longer takes up one of the pool's places, so the next job starts
    // even while this one finishes the step it is in.
    template <typename Work>
    static QFuture<std::invoke_result_t<Work>> run(std::stop_token stop, Work work)
    {
        return QtConcurrent::run(&pool(), [work = std::move(work), job = countedJob(), stop = std::move(stop)]() mutable {
            const Job running = std::move(job);
            settleThread();
            const StepAside stepAside(stop);
            return work();
        });
    }

    // Jobs handed to `run` that have not ended yet, those still waiting for a thread included.
    static int running();
    // Waits up to `limit` for every job of `run` to end; true when none is left.
    static bool waitUntilIdle(std::chrono::milliseconds limit);

private:
    // One counted job, from before it is handed to the pool until its work returns (or the pool
    // drops it unrun): the count ends with the last holder.
    static RunningCount& jobs();
    using Job = std::shared_ptr<const RunningCount::Scope>;
    static Job countedJob() { return std::make_shared<const RunningCount::Scope>(jobs()); }

    // Called first by every job: the first job on a thread lowers that thread's priority.
    static void settleThread();

    // Gives the job's place in the pool up when `stop` is requested, and takes it back when the
    // job ends.
    class StepAside {
    public:
        explicit StepAside(const std::stop_token& stop);
        StepAside(const StepAside&) = delete;
        StepAside& operator=(const StepAside&) = delete;
        ~StepAside();

    private:
        std::atomic<bool> released_{false};
        std::optional<std::stop_callback<std::function<void()>>> callback_;
    };
};

} // namespace kc
