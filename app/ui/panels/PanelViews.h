#pragma once

namespace kc {

class KestrelcutApp;

// The side panels in the application: the sidebar fills the left column, the inspector the
// right one and the machine panel the strip below the bed, in every main window.
namespace PanelViews {

// Before the first window.
void registerWith(KestrelcutApp& app);

} // namespace PanelViews

} // namespace kc
