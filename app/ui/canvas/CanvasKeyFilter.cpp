#include "app/ui/canvas/CanvasKeyFilter.h"

#include "app/ui/canvas/CanvasView.h"

#include <QApplication>
#include <QKeyEvent>

namespace kc {

CanvasKeyFilter::CanvasKeyFilter(CanvasView& canvas)
    : QObject(&canvas)
    , canvas_(&canvas)
{
}

void CanvasKeyFilter::install()
{
    // Installing again moves the filter to the front.
    QCoreApplication::instance()->installEventFilter(this);
}

void CanvasKeyFilter::remove()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool CanvasKeyFilter::concerns(QObject* watched) const
{
    // Qt hands a key to the window object first and then to its focus widget; only the widget's
    // copy counts, so each key is looked at once.
    if (!canvas_ || !watched->isWidgetType())
        return false;
    if (QApplication::activeModalWidget())
        return false;
    return static_cast<QWidget*>(watched)->window() == canvas_->window();
}

bool CanvasKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return false;
    if (!concerns(watched))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (type == QEvent::ShortcutOverride) {
        if (!canvas_->takesKey(key->key()))
            return false;
        // Taken as overridden: no menu shortcut runs, and the press comes to us next.
        key->accept();
        return true;
    }
    return canvas_->handleKey(key->key());
}

} // namespace kc
