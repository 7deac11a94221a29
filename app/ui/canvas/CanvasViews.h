#pragma once

namespace kc {

class AppModel;
class CanvasView;
class KestrelcutApp;

// The bed canvas in the application: it fills the canvas slot of every main window.
namespace CanvasViews {

// Before the first window.
void registerWith(KestrelcutApp& app);

// Has `canvas` draw each picture as it will burn once the model has rendered its preview (the
// plain picture until then, and while the model's preview switch is off).
void showBurnPreviews(CanvasView& canvas, AppModel& model);

} // namespace CanvasViews

} // namespace kc
