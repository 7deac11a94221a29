#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kc {

// Work under way on other threads, counted so that a caller can wait a while for none to be left
// (quitting gives long work a moment before it ends the process). Thread-safe. Counts kept for the
// life of the process are made with `new` and never destroyed: a piece of work may still end while
// the process exits.
class RunningCount {
public:
    // Counts one piece of work for the life of the object.
    class Scope {
    public:
        explicit Scope(RunningCount& count);
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        ~Scope();

    private:
        RunningCount& count_;
    };

    int running() const;
    // Waits up to `limit` for every counted piece to end; true when none is left.
    bool waitUntilNone(std::chrono::milliseconds limit) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable ended_;
    int running_ = 0;
};

} // namespace kc
