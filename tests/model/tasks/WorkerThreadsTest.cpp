// Long work runs on the application's own threads: Qt's global pool is what Qt's painting hands
// its fills and picture scaling to and waits for on the UI thread, so work there freezes the
// window.
#include "LaserCore/base/WorkerThreads.h"
#include "app/model/core/TasksAwait.h"
#include "tests/support/EventLoop.h"
#include "tests/support/PoolHold.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kc {
namespace {

// Qt's global pool cut down to one thread, as on a machine with one CPU, and that thread held.
class QtPoolHeld {
public:
    QtPoolHeld() : threads_(QThreadPool::globalInstance()->maxThreadCount())
    {
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        hold_ = std::make_unique<test::PoolHold>(*QThreadPool::globalInstance());
    }
    ~QtPoolHeld()
    {
        hold_.reset();
        QThreadPool::globalInstance()->setMaxThreadCount(threads_);
    }
    QtPoolHeld(const QtPoolHeld&) = delete;
    QtPoolHeld& operator=(const QtPoolHeld&) = delete;

private:
    int threads_;
    std::unique_ptr<test::PoolHold> hold_;
};

// Where a piece of work ran.
struct Ran {
    std::atomic<bool> done{false};
    std::atomic<bool> onQtsPool{false};
    std::atomic<bool> onWorkerThreads{false};
    std::atomic<int> nice{0};

    void here()
    {
        onQtsPool = QThreadPool::globalInstance()->contains(QThread::currentThread());
        onWorkerThreads = WorkerThreads::pool().contains(QThread::currentThread());
        nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
        done = true;
    }
};

// Every way the application starts long work, with Qt's only pool thread busy: each one still
// runs, on the application's own threads, below the UI thread's priority.
TEST(WorkerThreads, LongWorkRunsOnTheApplicationsOwnThreadsWhileQtsPoolIsBusy)
{
    const QtPoolHeld held;
    struct Case {
        const char* name;
        std::function<QCoro::Task<void>(Ran&)> start;
    };
    const Case cases[] = {
        {"runWorker", [](Ran& ran) -> QCoro::Task<void> { co_await runWorker([&ran] { ran.here(); }); }},
        {"a stoppable worker",
         [](Ran& ran) -> QCoro::Task<void> {
             co_await runStoppableWorker(std::stop_token(), [&ran] { ran.here(); });
         }},
        {"a future of the worker threads",
         [](Ran& ran) -> QCoro::Task<void> { co_await awaitResult(WorkerThreads::run([&ran] { ran.here(); })); }},
    };
    const int mainNice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ran ran;
        QCoro::Task<void> task = c.start(ran);
        ASSERT_TRUE(test::pumpUntil([&] { return ran.done.load() && task.isReady(); }))
            << "the work waited for Qt's pool";
        EXPECT_FALSE(ran.onQtsPool);
        EXPECT_TRUE(ran.onWorkerThreads);
        EXPECT_GT(ran.nice, std::min(mainNice, 18));
    }
}

// A stopped import may still be inside one long step; the job after it starts at once all the
// same, and the pool has its usual size again once the stopped job ends.
TEST(WorkerThreads, AStoppedJobGivesItsPlaceToTheNext)
{
    QThreadPool& pool = WorkerThreads::pool();
    ASSERT_GE(pool.maxThreadCount(), 2);
    auto gate = std::make_shared<QSemaphore>();
    auto started = std::make_shared<QSemaphore>();
    std::vector<std::stop_source> stops(static_cast<std::size_t>(pool.maxThreadCount()));
    for (std::stop_source& stop : stops)
        WorkerThreads::run(stop.get_token(), [gate, started] {
            started->release();
            gate->acquire(); // a step that does not look at its stop
        });
    started->acquire(pool.maxThreadCount());

    std::atomic<bool> nextRan = false;
    WorkerThreads::run([&nextRan] { nextRan = true; });
    stops.front().request_stop();
    EXPECT_TRUE(test::pumpUntil([&] { return nextRan.load(); })) << "the next job waited for a stopped one";

    gate->release(pool.maxThreadCount());
    ASSERT_TRUE(WorkerThreads::waitUntilIdle(std::chrono::seconds(30)));
    pool.waitForDone();
    EXPECT_EQ(pool.activeThreadCount(), 0) << "the stopped job took its place back";
}

// The end of the process asks whether work still runs: waiting jobs count as well as running ones.
TEST(WorkerThreads, RunningCountsEveryJobUntilItEnds)
{
    ASSERT_TRUE(WorkerThreads::waitUntilIdle(std::chrono::seconds(30)));
    auto hold = std::make_unique<test::PoolHold>(WorkerThreads::pool());
    auto gate = std::make_shared<QSemaphore>();
    WorkerThreads::run([] {});
    WorkerThreads::run([gate] { gate->acquire(); });
    EXPECT_EQ(WorkerThreads::running(), 2) << "jobs waiting for a thread";
    EXPECT_FALSE(WorkerThreads::waitUntilIdle(std::chrono::milliseconds(0)));

    hold.reset();
    ASSERT_TRUE(test::pumpUntil([] { return WorkerThreads::running() == 1; }));
    gate->release();
    EXPECT_TRUE(WorkerThreads::waitUntilIdle(std::chrono::seconds(30)));
    EXPECT_EQ(WorkerThreads::running(), 0);
}

// The end of the process waits for the count to reach nothing and then destroys its statics: a
// job is counted until its result is stored and what it captured is gone too.
TEST(WorkerThreads, AJobIsCountedUntilNothingOfItIsLeftOnItsThread)
{
    ASSERT_TRUE(WorkerThreads::waitUntilIdle(std::chrono::seconds(30)));
    auto destroying = std::make_shared<QSemaphore>();
    auto gate = std::make_shared<QSemaphore>();
    // Destroyed with the last copy of the job's captures; holds that thread until the gate opens.
    std::shared_ptr<int> captured(new int(7), [destroying, gate](int* value) {
        delete value;
        destroying->release();
        gate->acquire();
    });
    QFuture<int> future = WorkerThreads::run([captured = std::move(captured)] { return *captured * 6; });
    destroying->acquire();
    EXPECT_EQ(WorkerThreads::running(), 1) << "the count ended while the job's captures were destroyed";
    gate->release();
    ASSERT_TRUE(WorkerThreads::waitUntilIdle(std::chrono::seconds(30)));
    EXPECT_EQ(future.result(), 42) << "the result was stored before the count ended";
}

// Qt's painting waits for Qt's own pool on the UI thread. Its threads are made once, from the UI
// thread, so one that a job asks for later runs at the window's priority, not the job's.
TEST(WorkerThreads, QtsPoolRunsAtTheWindowsPriorityWhenAJobHandsItWork)
{
    const int mainNice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
    ASSERT_LT(mainNice, 19) << "a job could not run below the window here";
    WorkerThreads::giveQtsPoolItsThreads();
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    std::vector<int> nices;
    std::mutex mutex;
    WorkerThreads::run([&] {
        // Every thread of Qt's pool at once, as a large fill split into bands would take them.
        std::latch everyThread(threads);
        QSemaphore done;
        for (int i = 0; i < threads; ++i)
            QThreadPool::globalInstance()->start([&] {
                {
                    const std::lock_guard lock(mutex);
                    nices.push_back(::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid))));
                }
                everyThread.arrive_and_wait();
                done.release();
            });
        done.acquire(threads);
    }).waitForFinished();
    ASSERT_EQ(nices.size(), static_cast<std::size_t>(threads));
    for (const int nice : nices)
        EXPECT_EQ(nice, mainNice) << "a thread of Qt's pool ran at a job's priority";
}

} // namespace
} // namespace kc
