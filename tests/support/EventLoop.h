#pragma once

#include <QCoreApplication>
#include <QEvent>

#include <chrono>
#include <functional>
#include <thread>

namespace kc::test {

// Runs the UI thread's events until `condition` holds; false when it still does not after
// `seconds` (a bound for a broken test, never a measured time).
inline bool pumpUntil(const std::function<bool()>& condition, double seconds = 120.0)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Runs the events already posted, and a few rounds of those they post in turn.
inline void pumpPosted()
{
    for (int round = 0; round < 10; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace kc::test
