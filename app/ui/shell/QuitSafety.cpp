/*
 * Passes the quit-time question and the stop on to MachineControl, whose stop result is handed
 * straight to sayLastReset().
 */
#include "app/ui/shell/QuitSafety.h"

#include "app/model/core/AppModel.h"
#include "app/model/machine/MachineControl.h"

namespace kc::QuitSafety {

bool mustStopLaser(const AppModel& model)
{
    return model.machine().streamsToLaser();
}

void stopLaserBeforeQuit(AppModel& model)
{
    MachineControl& machine = model.machine();
    machine.sayLastReset(machine.stopStreamedWork());
}

} // namespace kc::QuitSafety
