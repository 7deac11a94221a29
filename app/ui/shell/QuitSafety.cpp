#include "app/ui/shell/QuitSafety.h"

#include "app/model/core/AppModel.h"

namespace kc::QuitSafety {

bool mustStopLaser(const AppModel& model)
{
    const auto& connection = model.connection();
    return connection && !connection->isNetwork() && !model.jobState().isIdle();
}

void stopLaserBeforeQuit(AppModel& model)
{
    if (!mustStopLaser(model))
        return;
    if (const JobTaskHandle& task = model.jobTask())
        task->cancel();
    const std::shared_ptr<GrblConnection> connection = model.connection();
    connection->softReset();
    // Closing waits for the link's queue, which writes the reset before it closes the device.
    connection->close();
}

} // namespace kc::QuitSafety
