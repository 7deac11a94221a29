#pragma once

namespace kc {

class KestrelcutApp;

// The Shape menu's rows of the shape operations (so far Stencil).
namespace ShapeCommands {

// Registers the rows with the application's menus. Before the first window.
void registerWith(KestrelcutApp& app);

} // namespace ShapeCommands

} // namespace kc
