#pragma once

namespace kc {

class KestrelcutApp;

// The bed canvas in the application: it fills the canvas slot of every main window.
namespace CanvasViews {

// Before the first window.
void registerWith(KestrelcutApp& app);

} // namespace CanvasViews

} // namespace kc
