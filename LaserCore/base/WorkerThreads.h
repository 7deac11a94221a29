#pragma once

#include "LaserCore/base/RunningCount.h"

#include <QException>
#include <QFuture>
#include <QFutureInterface>
#include <QRunnable>
#include <QThreadPool>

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
    static QFuture<std::invoke_result_t<Work&>> run(Work work)
    {
        return (new CountedRun<Work>(std::move(work), {}))->start();
    }

    // As `run`, for work that looks at `stop` and ends early once it is requested. From the
    // request on, the job no longer takes up one of the pool's places, so the next job starts
    // even while this one finishes the step it is in.
    template <typename Work>
    static QFuture<std::invoke_result_t<Work&>> run(std::stop_token stop, Work work)
    {
        return (new CountedRun<Work>(std::move(work), std::move(stop)))->start();
    }

    // Gives Qt's own pool every thread it may use, made here and kept for the life of the process.
    // Called once on the UI thread before any job starts: a thread inherits the priority of the
    // thread that makes it, and Qt makes its pool's threads on demand from whichever thread hands
    // it work, a job's painting or picture scaling included. A thread made from a job would run
    // below the window, which waits for that pool while it paints.
    static void giveQtsPoolItsThreads();

    // Jobs handed to `run` that have not ended yet, those still waiting for a thread included.
    static int running();
    // Waits up to `limit` for every job of `run` to end; true when none is left.
    static bool waitUntilIdle(std::chrono::milliseconds limit);

private:
    // Counted from before a job is handed to the pool until nothing of it is left on its thread.
    static RunningCount& jobs();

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

    // One job on the pool. Its count ends only after its result or exception is stored and
    // everything it captured is destroyed, so that a process which ends once no job is counted
    // never destroys its statics under a job that is still tidying up. QtConcurrent's own task
    // would destroy the captures after the work returned, when a count held by the work had ended.
    template <typename Work>
    class CountedRun final : public QRunnable {
    public:
        using Result = std::invoke_result_t<Work&>;

        CountedRun(Work work, std::stop_token stop)
            : counted_(std::in_place, jobs()), work_(std::in_place, std::move(work)), stop_(std::move(stop)) {}
        CountedRun(const CountedRun&) = delete;
        CountedRun& operator=(const CountedRun&) = delete;

        ~CountedRun() override
        {
            // Dropped unrun: the future must still finish.
            if (work_) {
                promise_.reportCanceled();
                promise_.reportFinished();
            }
        }

        // Hands the job to the pool, which deletes it after `run`.
        QFuture<Result> start()
        {
            promise_.reportStarted();
            QFuture<Result> future = promise_.future();
            pool().start(this);
            return future;
        }

        void run() override
        {
            settleThread();
            if (!promise_.isCanceled()) {
                const StepAside stepAside(stop_);
                try {
                    if constexpr (std::is_void_v<Result>)
                        (*work_)();
                    else
                        promise_.reportAndMoveResult((*work_)());
                } catch (QException& exception) {
                    promise_.reportException(exception);
                } catch (...) {
                    promise_.reportException(QUnhandledException(std::current_exception()));
                }
            }
            work_.reset();
            promise_.reportFinished();
            promise_ = QFutureInterface<Result>(); // a result nobody waits for any more goes here
            counted_.reset();
        }

    private:
        std::optional<RunningCount::Scope> counted_;
        std::optional<Work> work_;
        std::stop_token stop_;
        QFutureInterface<Result> promise_;
    };
};

} // namespace kc
