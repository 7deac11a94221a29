#include "app/ui/canvas/CanvasKeyFilter.h"

#include "app/ui/canvas/CanvasView.h"
#include "app/ui/shell/TextFields.h"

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
    // The press of a key whose override point editing used is swallowed, also when that key
    // ended point editing.
    if (type == QEvent::KeyPress && pendingPress_) {
        const Swallowed pending = *std::exchange(pendingPress_, std::nullopt);
        if (pending.key == key->key() && pending.modifiers == key->modifiers())
            return true;
    }
    if (canvas_->pointEditingTakesKeys() && !isTextField(QApplication::focusWidget()))
        return filterPointKey(type, *key);
    pendingPress_.reset();
    if (type == QEvent::ShortcutOverride) {
        if (!canvas_->takesKey(key->key()))
            return false;
        // Taken as overridden: no menu shortcut runs, and the press comes to us next.
        key->accept();
        return true;
    }
    return canvas_->handleKey(key->key());
}

bool CanvasKeyFilter::filterPointKey(QEvent::Type type, QKeyEvent& key)
{
    const PointKey pressed{key.key(), charactersIgnoringModifiers(key), key.modifiers()};
    if (type == QEvent::ShortcutOverride) {
        pendingPress_.reset();
        if (!canvas_->handlePointKey(pressed))
            return false;
        // Taken as overridden: no shortcut runs, and the press that comes next is swallowed.
        key.accept();
        pendingPress_ = Swallowed{key.key(), key.modifiers()};
        return true;
    }
    // A press that came without an override first.
    return canvas_->handlePointKey(pressed);
}

QString CanvasKeyFilter::charactersIgnoringModifiers(const QKeyEvent& key)
{
    if (key.key() >= Qt::Key_A && key.key() <= Qt::Key_Z)
        return QString(QChar(u'a' + (key.key() - Qt::Key_A)));
    const QString text = key.text();
    if (text.isEmpty() || !text.front().isPrint())
        return {};
    return text;
}

} // namespace kc
