#pragma once

#include <QObject>
#include <QPointer>

#include <optional>

namespace kc {

class CanvasView;

// The canvas's keys wherever the key focus lies in its window: Return, keypad Enter and Escape
// end a pen drawing, even from a text field. Qt has no monitor that sees a key before the window
// and its menus, so this is an event filter on the whole application, installed while the canvas
// is on screen. Installed after the selection-shortcut filter, it sees each key first.
//
// A menu shortcut would fire before the key press reaches any filter, so the filter accepts the
// shortcut override of each key it will take and then takes the press. Keys bound for another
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

private:
    bool concerns(QObject* watched) const;

    QPointer<CanvasView> canvas_;
};

} // namespace kc
