#include "app/ui/editing/SelectionShortcutFilter.h"

#include "app/ui/shell/TextFields.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace kc {

namespace {

SelectionShortcutFilter*& installedFilter()
{
    static SelectionShortcutFilter* filter = nullptr;
    return filter;
}

// X11's Lock modifier bit in a key event's state.
constexpr quint32 x11LockMask = 1u << 1;

} // namespace

SelectionShortcutFilter::SelectionShortcutFilter()
    : QObject(QCoreApplication::instance())
{
}

SelectionShortcutFilter& SelectionShortcutFilter::install(AppModel& model, QWidget& mainWindow)
{
    SelectionShortcutFilter*& filter = installedFilter();
    if (!filter) {
        // Owned by the application object, which it filters for the rest of the process.
        filter = new SelectionShortcutFilter();
        QCoreApplication::instance()->installEventFilter(filter);
    }
    filter->model_ = &model;
    filter->mainWindow_ = mainWindow.window();
    return *filter;
}

SelectionShortcutFilter* SelectionShortcutFilter::installed()
{
    return installedFilter();
}

bool SelectionShortcutFilter::capsLockOn(const QKeyEvent& event)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    return (event.nativeModifiers() & x11LockMask) != 0;
}

bool SelectionShortcutFilter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return false;
    // Qt hands a key to the window object first and then to its focus widget; only the widget's
    // copy counts, so each key is looked at once.
    if (!watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!model_ || !mainWindow_ || widget->window() != mainWindow_)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);

    if (type == QEvent::KeyPress) {
        const std::optional<Swallowed> pending = std::exchange(pendingPress_, std::nullopt);
        return pending && pending->key == key->key() && pending->modifiers == key->modifiers();
    }

    // An override no widget takes climbs to the parents; judged by the focus widget, every step
    // of the climb comes to the same answer.
    const SelectionShortcuts::Key pressed{key->key(), key->modifiers(), capsLockOn(*key)};
    if (!handleSelectionShortcut(*model_, pressed, isTextField(QApplication::focusWidget())))
        return false;
    // Taken as overridden: no shortcut of a menu runs, and the press comes to us next.
    key->accept();
    pendingPress_ = Swallowed{key->key(), key->modifiers()};
    return true;
}

} // namespace kc
