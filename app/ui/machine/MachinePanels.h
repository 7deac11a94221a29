#pragma once

namespace kc {

class KestrelcutApp;

// The laser's panels in the window: the connection pill and the run buttons in the toolbar, the
// start checklist, the focus guide, the infrared and module questions, the material test, aim
// calibration and rotary sheets, and the menu rows that open them.
namespace MachinePanels {

// Before the first window.
void registerWith(KestrelcutApp& app);

} // namespace MachinePanels

} // namespace kc
