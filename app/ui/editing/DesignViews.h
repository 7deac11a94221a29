#pragma once

namespace kc {

class KestrelcutApp;

// The design tools in the window: the tool strip left of the canvas and the docked design bar
// above the work area while design mode is on, and the design bar floating over the canvas's top
// edge while design mode is off and the bar has something to show.
namespace DesignViews {

// Fills the window's slots for them. Before the first window.
void registerWith(KestrelcutApp& app);

} // namespace DesignViews

} // namespace kc
