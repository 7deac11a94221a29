#pragma once

namespace kc {

class KestrelcutApp;

// The main window's own views: the toolbar's Delete, Add, Design, Focus and Frame items, the
// banner stack, the start-a-design card and the trace banner.
namespace MainWindowViews {

// Registers them with the application. Before the first window.
void registerWith(KestrelcutApp& app);

} // namespace MainWindowViews

} // namespace kc
