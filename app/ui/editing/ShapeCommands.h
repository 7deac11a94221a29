#pragma once

namespace kc {

class KestrelcutApp;

// The Shape menu's rows: the shape operations, the stencil settings and Select Same Layer.
namespace ShapeCommands {

// Registers the rows with the application's menus. Before the first window.
void registerWith(KestrelcutApp& app);

} // namespace ShapeCommands

} // namespace kc
