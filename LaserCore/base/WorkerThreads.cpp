#include "LaserCore/base/WorkerThreads.h"

#include <QThread>

#include <algorithm>
#include <latch>
#include <memory>
#include <cerrno>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kc {

namespace {

// Nice levels the worker threads run below the process's main thread. On one CPU the kernel's
// fair scheduler then gives the UI thread most of the processor whenever it has something to do
// (a nice difference of 10 weighs about 10 to 1), while the work still takes the whole of it
// when the window is idle. Raising a thread's own nice value needs no privilege.
constexpr int lowerBy = 10;

} // namespace

QThreadPool& WorkerThreads::pool()
{
    static QThreadPool* const pool = [] {
        // Never deleted: its destructor would wait for every job, and the process may end while
        // one runs.
        auto* made = new QThreadPool;
        made->setObjectName(QStringLiteral("worker threads"));
        made->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        return made;
    }();
    return *pool;
}

RunningCount& WorkerThreads::jobs()
{
    static RunningCount* const all = new RunningCount; // never destroyed: see RunningCount
    return *all;
}

void WorkerThreads::giveQtsPoolItsThreads()
{
    QThreadPool* const qts = QThreadPool::globalInstance();
    // An idle thread that expired would be made again later by whoever hands the pool work next.
    qts->setExpiryTimeout(-1);
    // Each task holds its thread until all have one, so each start makes a new thread, here.
    const int threads = qts->maxThreadCount();
    auto allStarted = std::make_shared<std::latch>(threads);
    for (int i = 0; i < threads; ++i)
        qts->start([allStarted] { allStarted->arrive_and_wait(); });
}

int WorkerThreads::running()
{
    return jobs().running();
}

bool WorkerThreads::waitUntilIdle(std::chrono::milliseconds limit)
{
    return jobs().waitUntilNone(limit);
}

void WorkerThreads::settleThread()
{
    thread_local bool settled = false;
    if (settled)
        return;
    settled = true;
    // On Linux the nice value belongs to each thread (its id); the process's id names the main
    // thread. Measured from there, since a thread made by a lowered one starts lowered already.
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int main = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
    const int current = ::getpriority(PRIO_PROCESS, thread);
    if (errno != 0)
        return;
    const int wanted = std::min(main + lowerBy, 19);
    if (wanted > current)
        ::setpriority(PRIO_PROCESS, thread, wanted);
}

WorkerThreads::StepAside::StepAside(const std::stop_token& stop)
{
    if (!stop.stop_possible())
        return;
    // Runs on the thread that asks the stop (or here, when it already was): the pool may start
    // one thread more than its count until this job ends.
    callback_.emplace(stop, std::function<void()>([this] {
        pool().releaseThread();
        released_.store(true);
    }));
}

WorkerThreads::StepAside::~StepAside()
{
    callback_.reset(); // waits for a callback running on another thread
    if (released_.load())
        pool().reserveThread();
}

} // namespace kc
