#pragma once

#include "LaserCore/base/WorkerThreads.h"
#include "app/model/core/CancelToken.h"

#include <QFuture>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>

namespace kc {

// QtConcurrent hands on an exception not derived from QException wrapped in a
// QUnhandledException; this gives back the exception inside, so a typed UserError reaches the
// error report with its sentence. Anything else passes unchanged.
std::exception_ptr unwrappedFailure(std::exception_ptr failure);

// Awaits a future from a task on the UI thread. When `token` was cancelled meanwhile the task
// ends quietly (Cancelled is thrown, whatever the future gave); otherwise gives the result, or
// rethrows the failure, unwrapped.
template <typename T>
QCoro::Task<T> awaitResult(QFuture<T> future, std::shared_ptr<const CancelToken> token = nullptr)
{
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        try {
            co_await future;
        } catch (...) {
            failure = std::current_exception();
        }
        if (token)
            token->throwIfCancelled();
        if (failure)
            std::rethrow_exception(unwrappedFailure(failure));
    } else {
        std::optional<T> value;
        try {
            value.emplace(co_await future);
        } catch (...) {
            failure = std::current_exception();
        }
        if (token)
            token->throwIfCancelled();
        if (failure)
            std::rethrow_exception(unwrappedFailure(failure));
        co_return std::move(*value);
    }
}

// As awaitResult, for a future that nothing else reads (a worker's): its result is moved out,
// not copied, so a worker's result of millions of points costs the UI thread nothing.
template <typename T>
QCoro::Task<T> awaitTakenResult(QFuture<T> future, std::shared_ptr<const CancelToken> token = nullptr)
{
    co_await awaitResult(QFuture<void>(future), std::move(token));
    co_return future.takeResult();
}

// Runs `work` on the application's worker threads (never Qt's global pool, see WorkerThreads) and
// awaits it from the UI thread. The work gets copies of what it needs and never touches the model;
// its result or failure comes back as awaitResult says.
template <typename Work>
QCoro::Task<std::invoke_result_t<Work>> runWorker(Work work, std::shared_ptr<const CancelToken> token = nullptr)
{
    using Result = std::invoke_result_t<Work>;
    if constexpr (std::is_void_v<Result>)
        co_await awaitResult(WorkerThreads::run(std::move(work)), std::move(token));
    else
        co_return co_await awaitTakenResult(WorkerThreads::run(std::move(work)), std::move(token));
}

// As runWorker, for work that looks at `stop` and ends early once it is requested; from the
// request on, it no longer holds up the next job on the worker threads.
template <typename Work>
QCoro::Task<std::invoke_result_t<Work>> runStoppableWorker(std::stop_token stop, Work work)
{
    using Result = std::invoke_result_t<Work>;
    if constexpr (std::is_void_v<Result>)
        co_await awaitResult(WorkerThreads::run(std::move(stop), std::move(work)));
    else
        co_return co_await awaitTakenResult(WorkerThreads::run(std::move(stop), std::move(work)));
}

} // namespace kc
