#pragma once

#include <QEventLoop>

#include <qcoro/qcorotask.h>

#include <exception>

namespace kc::test {

// Runs an event loop until `task` has finished, then passes on its exception, if any.
inline void runTask(QCoro::Task<void> task)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr failure;
    auto watcher = [&]() -> QCoro::Task<void> {
        try {
            co_await task;
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto watching = watcher();
    if (!done)
        loop.exec();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace kc::test
