#pragma once

#include <QFrame>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class QPushButton;

namespace kc {

class AppModel;
class SaveMyPresetPopover;

// The row under the material menu: "Save as my preset…", which opens the save popover beside
// it, and, while one of the user's own materials for this module power is chosen, "Delete" with
// its confirmation.
class MyPresetButtons : public QWidget {
    Q_OBJECT

public:
    // `model` must outlive the row.
    explicit MyPresetButtons(AppModel& model, QWidget* parent = nullptr);

    QPushButton* saveButton() const { return save_; }
    QPushButton* deleteButton() const { return delete_; }

    // The save popover is open; its content while it is.
    bool saving() const { return popup_ && popup_->isVisible(); }
    SaveMyPresetPopover* popover() const { return saving() ? popover_.data() : nullptr; }
    QFrame* popup() const { return saving() ? popup_.data() : nullptr; }
    void openPopover();
    void closePopover();

    // The delete confirmation is shown; the dialog while it is.
    bool confirmDelete() const { return confirmation_ && confirmation_->isVisible(); }
    QMessageBox* deleteConfirmation() const { return confirmDelete() ? confirmation_.data() : nullptr; }
    void askToDelete();

private:
    void refresh();

    AppModel& model_;
    QPushButton* save_;
    QPushButton* delete_;
    QPointer<QFrame> popup_;
    QPointer<SaveMyPresetPopover> popover_;
    QPointer<QMessageBox> confirmation_;
};

} // namespace kc
