#pragma once

namespace kc {

class AppModel;

// Quitting leaves the laser alone, except for a job that streams to it over USB: the stream
// would stop mid-job, and a controller that is not in laser mode can hold its last power while
// it stands still. A job that runs from the laser's own card (over Wi-Fi) keeps running.
namespace QuitSafety {

// A job streams over USB: running, paused, or framing (which covers the roller check and the
// aiming cross).
bool mustStopLaser(const AppModel& model);
// When a job streams over USB, soft-resets the controller as Stop does and closes the link so
// that the byte is written before the process ends. Nothing otherwise.
void stopLaserBeforeQuit(AppModel& model);

} // namespace QuitSafety
} // namespace kc
