#pragma once

namespace kc {

class KestrelcutApp;

// Edit ▸ Rotate Design 90° Right and Left: the whole design turned a quarter turn about its
// middle, kept inside the work area; one undo step each.
namespace RotationCommands {

// Registers the rows with the application's menus. Before the first window.
void registerWith(KestrelcutApp& app);

} // namespace RotationCommands

} // namespace kc
