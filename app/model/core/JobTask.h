#pragma once

#include "app/model/core/CancelToken.h"

#include <memory>

namespace kc {

// The handle of a job the model runs (burn, frame, roller check, aiming cross): what Stop needs
// to end it. Handles are compared by identity.
class JobTask {
public:
    void cancel() { token_.cancel(); }
    bool isCancelled() const { return token_.isCancelled(); }
    const CancelToken& token() const { return token_; }

private:
    CancelToken token_;
};

using JobTaskHandle = std::shared_ptr<JobTask>;

// The job's token, kept alive by whoever holds it (a sleep, a wait) as long as the job itself.
inline std::shared_ptr<const CancelToken> tokenOf(const JobTaskHandle& job)
{
    return job ? std::shared_ptr<const CancelToken>(job, &job->token()) : nullptr;
}

} // namespace kc
