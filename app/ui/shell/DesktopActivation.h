#pragma once

#include <QByteArray>

namespace kc::DesktopActivation {

// Lets the next window activation of this process use `token`, the permission a launcher hands
// to the program it starts. Wayland compositors refuse to move the focus without one; the token
// goes where Qt's Wayland platform reads it when a window asks to be activated. On X11 the
// window manager judges the request itself and the token is not needed. An empty token changes
// nothing.
void useToken(const QByteArray& token);

} // namespace kc::DesktopActivation
