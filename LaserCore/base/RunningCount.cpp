#include "LaserCore/base/RunningCount.h"

namespace kc {

RunningCount::Scope::Scope(RunningCount& count)
    : count_(count)
{
    const std::lock_guard lock(count_.mutex_);
    ++count_.running_;
}

RunningCount::Scope::~Scope()
{
    {
        const std::lock_guard lock(count_.mutex_);
        --count_.running_;
    }
    count_.ended_.notify_all();
}

int RunningCount::running() const
{
    const std::lock_guard lock(mutex_);
    return running_;
}

bool RunningCount::waitUntilNone(std::chrono::milliseconds limit) const
{
    std::unique_lock lock(mutex_);
    return ended_.wait_for(lock, limit, [this] { return running_ == 0; });
}

} // namespace kc
