#include "app/ui/shell/TerminationSignals.h"

#include <QMetaObject>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace kc {

namespace {

constexpr std::array<int, 3> handledSignals{SIGTERM, SIGINT, SIGHUP};
// Written by the object going, to end its thread's wait; no signal has this number.
constexpr unsigned char stopByte = 0;

// Written by the handler, read by the watching thread; -1 while no instance listens.
volatile sig_atomic_t wakeWrite = -1;
struct sigaction previousActions[handledSignals.size()];

void noteSignal(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a notice the thread will read; losing this one changes nothing.
    [[maybe_unused]] const ssize_t written = ::write(wakeWrite, &byte, 1);
    errno = savedErrno;
}

} // namespace

// What the watching thread shares with the object; the thread holds it to its end.
struct TerminationSignals::Watch {
    int readEnd = -1;
    int writeEnd = -1;
    // Lives until the thread has ended (its destructor waits for it).
    TerminationSignals* owner = nullptr;
    std::mutex mutex;
    std::condition_variable going;
    bool stopping = false;
    bool endsProcess = false;
    std::function<void()> stopLaser;
    std::thread thread;

    void run();
    // Waits for `limit` unless the object goes first; true when it went.
    bool ownerGoesWithin(std::chrono::milliseconds limit);
    [[noreturn]] void endProcess(int signalNumber);
};

void TerminationSignals::Watch::run()
{
    for (;;) {
        pollfd wait{readEnd, POLLIN, 0};
        if (::poll(&wait, 1, -1) < 0 && errno == EINTR)
            continue;
        unsigned char byte = 0;
        const ssize_t count = ::read(readEnd, &byte, 1);
        if (count < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (count != 1 || byte == stopByte)
            return;
        {
            const std::lock_guard lock(mutex);
            if (stopping)
                return;
        }
        const int signalNumber = byte;
        TerminationSignals* const notified = owner;
        QMetaObject::invokeMethod(
            notified, [notified, signalNumber] { emit notified->received(signalNumber); }, Qt::QueuedConnection);
        bool armed = false;
        {
            const std::lock_guard lock(mutex);
            armed = endsProcess;
        }
        if (!armed)
            continue;
        // The window's thread quits and stops the laser itself when it is free to; the process
        // ends before this wait is over unless that thread is held.
        if (ownerGoesWithin(windowGrace))
            return;
        endProcess(signalNumber);
    }
}

bool TerminationSignals::Watch::ownerGoesWithin(std::chrono::milliseconds limit)
{
    std::unique_lock lock(mutex);
    return going.wait_for(lock, limit, [this] { return stopping; });
}

void TerminationSignals::Watch::endProcess(int signalNumber)
{
    std::function<void()> stop;
    {
        const std::lock_guard lock(mutex);
        stop = stopLaser;
    }
    if (stop) {
        // The stop is bounded by itself; the wait for it is bounded here too, so that a link
        // that holds its own thread cannot keep the process alive.
        auto done = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
        auto finished = std::make_shared<bool>(false);
        std::thread([stop, done, finished] {
            stop();
            const std::lock_guard lock(done->first);
            *finished = true;
            done->second.notify_all();
        }).detach();
        std::unique_lock lock(done->first);
        done->second.wait_for(lock, stopGrace, [&] { return *finished; });
    }
    std::fprintf(stderr, "Kestrelcut: ended by signal %d while the window was busy.\n", signalNumber);
    std::fflush(nullptr);
    std::_Exit(0);
}

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
    , watch_(std::make_shared<Watch>())
{
    Q_ASSERT(wakeWrite == -1);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        qFatal("cannot make the pipe that carries termination signals");
    watch_->readEnd = ends[0];
    watch_->writeEnd = ends[1];
    watch_->owner = this;
    wakeWrite = ends[1];
    watch_->thread = std::thread([watch = watch_] { watch->run(); });

    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t index = 0; index < handledSignals.size(); ++index)
        ::sigaction(handledSignals[index], &action, &previousActions[index]);
}

TerminationSignals::~TerminationSignals()
{
    for (std::size_t index = 0; index < handledSignals.size(); ++index)
        ::sigaction(handledSignals[index], &previousActions[index], nullptr);
    wakeWrite = -1;
    {
        const std::lock_guard lock(watch_->mutex);
        watch_->stopping = true;
    }
    watch_->going.notify_all();
    // Only a flood of signals fills the pipe, and the thread reads its way through it; a thread
    // that saw `stopping` has ended already and needs no byte.
    [[maybe_unused]] const ssize_t written = ::write(watch_->writeEnd, &stopByte, 1);
    watch_->thread.join();
    ::close(watch_->writeEnd);
    ::close(watch_->readEnd);
}

void TerminationSignals::endProcessWhenHeld(std::function<void()> stopLaser)
{
    const std::lock_guard lock(watch_->mutex);
    watch_->endsProcess = true;
    watch_->stopLaser = std::move(stopLaser);
}

void TerminationSignals::setLaserStop(std::function<void()> stopLaser)
{
    const std::lock_guard lock(watch_->mutex);
    watch_->stopLaser = std::move(stopLaser);
}

} // namespace kc
