#pragma once

namespace kc {

class KestrelcutApp;

// The photo tools' parts of the application.
namespace PhotoViews {

// Puts the configured background remover behind the model's photo edits, and the photo tools
// and "Mask to shape" into the design bar.
void registerWith(KestrelcutApp& app);

} // namespace PhotoViews

} // namespace kc
