/*
 * Keeps the dialogs on screen in step with the model's values. Each added presentation is held
 * with the dialog it currently shows, and evaluate() compares the two: it opens a dialog for a
 * raised value and takes one away for a lowered value. Model notices, start() and refresh() all
 * lead there, and so does dismissed(), once the user has ended a dialog and its value is lowered.
 */
#include "app/ui/shell/PresentationHost.h"

#include <QAbstractButton>
#include <QDialog>
#include <QMessageBox>

namespace kc {

// The pointer is null while nothing shows, and becomes null by itself if the dialog is deleted
// elsewhere.
struct PresentationHost::Shown {
    Presentation presentation;
    QPointer<QDialog> dialog;
};

PresentationHost::PresentationHost(AppModel& model, QWidget& window)
    : QObject(&window)
    , model_(model)
    , window_(window)
{
    connect(&model_, &AppModel::changed, this, &PresentationHost::fieldChanged);
}

PresentationHost::~PresentationHost()
{
    // A dialog that goes with its window leaves its value raised: the next window shows it.
    for (const auto& shown : presentations_) {
        if (shown->dialog)
            shown->dialog->disconnect(this);
    }
}

PresentationHost::Presentation PresentationHost::whileSet(AppModel& model, AppModel::Field field, Flag shown,
                                                         SetFlag setShown, std::function<QDialog*(QWidget*)> make)
{
    Presentation sheet;
    sheet.reads = {field};
    sheet.raised = [shown](const AppModel& current) { return (current.*shown)(); };
    sheet.make = std::move(make);
    // Keeps a reference to the model, which must therefore outlive the presentation; raised is
    // handed the model on each call instead.
    sheet.lower = [&model, setShown] { (model.*setShown)(false); };
    return sheet;
}

void PresentationHost::add(Presentation presentation)
{
    auto shown = std::make_unique<Shown>();
    shown->presentation = std::move(presentation);
    presentations_.push_back(std::move(shown));
    // Before start() a presentation is only stored; afterwards a value already raised shows at
    // once.
    if (started_)
        evaluate(*presentations_.back());
}

void PresentationHost::start()
{
    started_ = true;
    for (const auto& shown : presentations_)
        evaluate(*shown);
}

void PresentationHost::refresh()
{
    if (!started_)
        return;
    for (const auto& shown : presentations_)
        evaluate(*shown);
}

void PresentationHost::onButton(QMessageBox* box, QAbstractButton* button, std::function<void()> action)
{
    connect(box, &QMessageBox::buttonClicked, box, [button, action = std::move(action)](QAbstractButton* clicked) {
        if (clicked == button)
            action();
    });
}

void PresentationHost::fieldChanged(AppModel::Field field)
{
    if (!started_)
        return;
    for (const auto& shown : presentations_) {
        if (!shown->presentation.reads.contains(field))
            continue;
        // Updates only a dialog that stays: if the value was just lowered, evaluate() closes it
        // below.
        if (shown->dialog && shown->presentation.update && shown->presentation.raised(model_))
            shown->presentation.update(shown->dialog);
        evaluate(*shown);
    }
}

void PresentationHost::evaluate(Shown& shown)
{
    const bool raised = shown.presentation.raised(model_);
    if (raised && !shown.dialog) {
        QDialog* dialog = shown.presentation.make(&window_);
        dialog->setWindowModality(Qt::WindowModal);
        shown.dialog = dialog;
        // The entry is held by a unique_ptr, so this address stays valid when the vector grows.
        Shown* kept = &shown;
        // A message box ends after telling its buttonClicked, so a button's action has run
        // before the value is lowered.
        connect(dialog, &QDialog::finished, this, [this, kept] { dismissed(*kept); });
        dialog->open();
        if (!shown.presentation.staysOnTop)
            keepOnTop();
    } else if (!raised && shown.dialog) {
        // Lowered by someone else: the dialog goes without lowering anything again.
        QDialog* dialog = shown.dialog;
        // Cleared and disconnected before close(), whose finished signal would otherwise reach
        // dismissed() and lower the value again.
        shown.dialog = nullptr;
        dialog->disconnect(this);
        dialog->close();
        dialog->deleteLater();
    }
}

void PresentationHost::keepOnTop()
{
    for (const auto& other : presentations_) {
        if (other->presentation.staysOnTop && other->dialog) {
            other->dialog->raise();
            other->dialog->activateWindow();
        }
    }
}

void PresentationHost::dismissed(Shown& shown)
{
    if (QDialog* dialog = shown.dialog) {
        // Cleared first, so a notice sent by lower() finds no dialog to close. Deletion is
        // deferred because the dialog is still emitting finished.
        shown.dialog = nullptr;
        dialog->disconnect(this);
        dialog->deleteLater();
    }
    shown.presentation.lower();
    // The value may have been raised anew meanwhile (by a button's action, say).
    evaluate(shown);
}

} // namespace kc
