#pragma once

namespace kc {

class KestrelcutApp;

// The photo tools' parts of the application.
namespace PhotoViews {

// Puts the configured background remover behind the model's photo edits.
void registerWith(KestrelcutApp& app);

} // namespace PhotoViews

} // namespace kc
