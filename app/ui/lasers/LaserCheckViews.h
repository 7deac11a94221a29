#pragma once

namespace kc {

class KestrelcutApp;

// The laser check in the application: the Laser menu's "My Laser…" and "Add My Laser…", the My
// laser sheet with its refresh and thank-you alert on every window, and the add-laser banner row.
namespace LaserCheckViews {

// Before the first window.
void registerWith(KestrelcutApp& app);

} // namespace LaserCheckViews

} // namespace kc
