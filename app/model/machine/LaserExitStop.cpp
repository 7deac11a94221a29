#include "app/model/machine/LaserExitStop.h"

#include "LaserCore/machine/GrblConnection.h"

namespace kc {

void LaserExitStop::publish(std::shared_ptr<GrblConnection> streamedTo)
{
    const std::lock_guard lock(mutex_);
    streamedTo_ = std::move(streamedTo);
}

bool LaserExitStop::armed() const
{
    const std::lock_guard lock(mutex_);
    return streamedTo_ != nullptr;
}

bool LaserExitStop::resetNow(int milliseconds)
{
    std::shared_ptr<GrblConnection> connection;
    {
        const std::lock_guard lock(mutex_);
        connection = std::exchange(streamedTo_, nullptr);
    }
    if (!connection)
        return false;
    // The connection's queue writes the byte after discarding what was not yet handed to the
    // link, so no line of a stream follows it.
    connection->resetAndClose(milliseconds);
    return true;
}

} // namespace kc
