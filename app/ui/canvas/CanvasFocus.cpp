#include "app/ui/canvas/CanvasFocus.h"

#include "app/ui/canvas/CanvasView.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace kc {

void giveKeysToCanvas(QWidget* window)
{
    if (!window)
        return;
    // After the event: a dialog whose button called this has closed by then, and the window it
    // hands the focus back to is the one that takes it.
    QTimer::singleShot(0, window, [window = QPointer<QWidget>(window)] {
        if (!window)
            return;
        if (auto* canvas = window->findChild<CanvasView*>(); canvas && canvas->isVisible()) {
            canvas->setFocus(Qt::OtherFocusReason);
        } else if (QWidget* focused = window->focusWidget()) {
            focused->clearFocus();
        }
    });
}

} // namespace kc
