#pragma once

#include "app/model/core/AppModel.h"
#include "app/model/editing/SelectionShortcuts.h"

#include <QObject>
#include <QPointer>

#include <optional>

class QKeyEvent;
class QWidget;

namespace kc {

// Ctrl+G, Shift+Ctrl+G and Ctrl+A act on the design wherever the key focus lies in the main
// window (`handleSelectionShortcut` decides). Qt has no monitor that sees a key before the
// window and its menus, so this is an event filter on the whole application, installed once per
// process.
//
// Qt offers each key press to the focus widget as a shortcut override before any shortcut, then
// delivers the press itself. The filter acts on the override: a key it handles runs its command
// once, and both the override and the press that follows are swallowed, so neither a menu item
// bound to the same key nor the focus widget sees it. Every other key passes untouched, and so
// does every key bound for another window (a dialog or sheet over the main window).
class SelectionShortcutFilter final : public QObject {
    Q_OBJECT

public:
    // Installs the process's filter, once; every call points it at `model` and at `mainWindow`,
    // the window whose keys it reads (a main window opened again is a new one). A model or
    // window that is gone leaves every key alone.
    static SelectionShortcutFilter& install(AppModel& model, QWidget& mainWindow);
    // The installed filter; null before the first installation.
    static SelectionShortcutFilter* installed();

    // Caps Lock as the key press carries it: on X11 the Lock bit of the native modifiers; other
    // platforms do not say, and it counts as off.
    static bool capsLockOn(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SelectionShortcutFilter();

    // The key press the last handled override announced; swallowed when it arrives.
    struct Swallowed {
        int key;
        Qt::KeyboardModifiers modifiers;
    };

    QPointer<AppModel> model_;
    QPointer<QWidget> mainWindow_;
    std::optional<Swallowed> pendingPress_;
};

} // namespace kc
