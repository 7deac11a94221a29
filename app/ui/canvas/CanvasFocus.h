#pragma once

class QWidget;

namespace kc {

// After the event being handled: the canvas of `window` takes the keyboard focus, so that Ctrl+Z
// and the other design keys act on the design, not on a number or text field that kept the focus
// (a field takes Ctrl+Z for its own text). Commands whose message promises that Ctrl+Z brings the
// design back call it. Without a visible canvas, the field that has the focus gives it up.
void giveKeysToCanvas(QWidget* window);

} // namespace kc
