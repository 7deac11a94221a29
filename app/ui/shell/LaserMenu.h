#pragma once

#include <functional>

namespace kc {

class AppModel;
class MenuRegistry;

// The Laser menu's machine rows: Emergency Stop, Home, Unlock, Frame and the rotary switch.
namespace LaserMenu {

// The text Home answers with while the rotary is on.
extern const char* const rotaryCannotHome;

void registerMachineRows(MenuRegistry& menus, std::function<AppModel&()> model);

// The actions, for the rows and the window's other controls.
void home(AppModel& model);
void frame(AppModel& model);

} // namespace LaserMenu

} // namespace kc
