#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>

class QKeyEvent;

#include <optional>

namespace kc {

class CanvasView;

// The canvas's keys wherever the key focus lies in its window: Return, keypad Enter and Escape
// end a pen drawing, even from a text field; while an item's points are edited, the point-editing
// keys act unless a text field has the focus. Qt has no monitor that sees a key before the window
// and its menus, so this is an event filter on the whole application, installed while the canvas
// is on screen. Installed after the selection-shortcut filter, it sees each key first.
//
// A menu shortcut would fire before the key press reaches any filter, so the filter accepts the
// shortcut override of each key it will take and then takes the press. A point-editing key acts
// on its override, which is accepted, and the press that follows is swallowed, so neither the
// window's Delete nor the select-all shortcut sees it. Keys bound for another
// window, or sent while a modal dialog is open, are left alone: Return in a dialog presses its
// default button.
class CanvasKeyFilter final : public QObject {
    Q_OBJECT

public:
    explicit CanvasKeyFilter(CanvasView& canvas);

    // Into the application's filters, in front of every filter installed before; again on each
    // show. Removed while the canvas is hidden.
    void install();
    void remove();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The characters a key types with no modifier held, as point editing reads letters: Ctrl
    // makes Qt's text a control character.
    static QString charactersIgnoringModifiers(const QKeyEvent& key);

private:
    bool concerns(QObject* watched) const;
    bool filterPointKey(QEvent::Type type, QKeyEvent& key);

    // The press whose override point editing used.
    struct Swallowed {
        int key;
        Qt::KeyboardModifiers modifiers;
    };

    QPointer<CanvasView> canvas_;
    std::optional<Swallowed> pendingPress_;
};

} // namespace kc
