#pragma once

class QWidget;

namespace kc {

// The widget takes typed text (a line or text editor, a spin box, an editable combo box), so
// editing keys such as Delete and Backspace belong to it.
bool isTextField(const QWidget* widget);

} // namespace kc
