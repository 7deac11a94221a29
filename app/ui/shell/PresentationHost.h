#pragma once

#include "app/model/core/AppModel.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QDialog;
class QMessageBox;
class QWidget;

namespace kc {

// Turns the model's presentation values (a flag, an optional text, a pending question) into
// window-modal dialogs over one window. A dialog shows while its value is raised and is opened
// with `open()`, never `exec()`, so the event loop (and a running burn) carries on. However the
// dialog ends (a button, Escape, closing it), the value is lowered afterwards: button actions
// run first and may still read it. One dialog per presentation at a time; a value that is
// stored again unchanged sends no notice and so shows nothing new.
//
// Values raised together each show their dialog, the later one in front, except that a
// presentation that stays on top (the "Problem" alert) is never covered: an error that comes
// while a sheet is open shows over the sheet, and a sheet that opens while the error shows opens
// behind it. A presentation that must wait for another says so in its own `raised` rule.
class PresentationHost : public QObject {
    Q_OBJECT

public:
    struct Presentation {
        QList<AppModel::Field> reads;                  // the fields `raised` depends on
        std::function<bool(const AppModel&)> raised;   // the dialog should be showing
        // Builds the dialog (not yet shown) with its buttons' actions wired; `window` is its parent.
        std::function<QDialog*(QWidget* window)> make;
        // Brings a showing dialog up to date when a field it reads changes while it is raised.
        std::function<void(QDialog*)> update;
        // Lowers the value after the dialog ended. An action that raises the value anew from
        // inside a button must clear it first itself and leave this one a way to tell.
        std::function<void()> lower;
        // Kept above every other dialog of the host: one opened later is put below it.
        bool staysOnTop = false;
    };

    // A sheet shown while a yes-or-no field of the model is set; however it ends, the field is
    // cleared.
    using Flag = const bool& (AppModel::*)() const;
    using SetFlag = void (AppModel::*)(bool);
    static Presentation whileSet(AppModel& model, AppModel::Field field, Flag shown, SetFlag setShown,
                                 std::function<QDialog*(QWidget* window)> make);

    PresentationHost(AppModel& model, QWidget& window);
    ~PresentationHost() override;

    void add(Presentation presentation);
    // Shows whatever is raised now; then follows the model's notices.
    void start();
    // Looks at every presentation again: for values that are not the model's (the window's own
    // flags), whose changes the host does not hear of.
    void refresh();

    // Runs `action` when `button` of `box` is pressed, before the box ends and its value is
    // lowered. (A button's own clicked signal reaches the box first, which ends it.)
    static void onButton(QMessageBox* box, QAbstractButton* button, std::function<void()> action);

private:
    struct Shown;

    void fieldChanged(AppModel::Field field);
    void evaluate(Shown& shown);
    void dismissed(Shown& shown);
    void keepOnTop();

    AppModel& model_;
    QWidget& window_;
    bool started_ = false;
    std::vector<std::unique_ptr<Shown>> presentations_;
};

} // namespace kc
