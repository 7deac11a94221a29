#include "app/model/core/TasksAwait.h"

#include <QException>

namespace kc {

std::exception_ptr unwrappedFailure(std::exception_ptr failure)
{
    // Unwrapped repeatedly: a worker may itself rethrow what it awaited.
    while (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const QUnhandledException& wrapped) {
            if (!wrapped.exception())
                return failure;
            failure = wrapped.exception();
        } catch (...) {
            return failure;
        }
    }
    return failure;
}

} // namespace kc
