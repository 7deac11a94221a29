#pragma once

namespace kc {

class KestrelcutApp;

// Start-up timing: with KESTRELCUT_EXIT_WHEN_SHOWN set, the process prints "shown" on its
// standard output once the window's first frame is painted, and leaves. The start-up benchmark
// times a launch up to that line.
namespace StartupProbe {

void attachIfAsked(KestrelcutApp& app);

} // namespace StartupProbe
} // namespace kc
