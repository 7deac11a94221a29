#pragma once

namespace kc {

class AppModel;

// Quitting leaves the laser alone, except for work the window streams to it (a USB burn, a frame,
// a jog, the roller check, the aiming cross, over any link): the rest of it would never be sent,
// and what the controller already holds would run on with nobody watching (a faint frame keeps its
// beam on). A job that runs from the laser's own card keeps running.
namespace QuitSafety {

// The window streams to the laser (`MachineControl::streamsToLaser`).
bool mustStopLaser(const AppModel& model);
// When the window streams to the laser, soft-resets it and closes the link, giving the byte a
// short, bounded chance to be delivered, so that a stalled link never holds up the end of the
// process; the console says whether it was. Nothing otherwise.
void stopLaserBeforeQuit(AppModel& model);

} // namespace QuitSafety
} // namespace kc
