#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QPointer>

#include <functional>

class QAbstractButton;
class QLabel;
class QPushButton;
class QWidget;

namespace kc {

class AppModel;
class PresentationHost;

// "Line up the beam": burn a small cross under the head, jog the head until it looks centred
// over it, and keep the difference as the aim offset.
class AimCalibrationSheet final : public QDialog {
    Q_OBJECT

public:
    AimCalibrationSheet(AppModel& model, std::function<void()> done, QWidget* parent = nullptr);

    QPushButton* burnButton() const { return burn_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* resetButton() const { return reset_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* doneButton() const { return done_; }
    QList<QPushButton*> jogButtons() const { return jogs_; }
    QAbstractButton* stepButton(double step) const;
    double step() const { return step_; }
    QLabel* offsetLabel() const { return offset_; }
    QLabel* movedLabel() const { return moved_; }
    QWidget* notReadyLabel() const { return notReady_; }
    QWidget* markLabel() const { return mark_; }
    // The burn question while it is up.
    QMessageBox* confirmation() const { return confirmation_; }

    static void attach(PresentationHost& host, AppModel& model);

private:
    void refresh();
    void askToBurn();
    void cancelSheet();

    AppModel& model_;
    std::function<void()> close_;
    double step_ = 1.0;
    QPushButton* burn_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* reset_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* done_ = nullptr;
    QList<QPushButton*> jogs_;
    QList<QAbstractButton*> steps_;
    QLabel* offset_ = nullptr;
    QLabel* moved_ = nullptr;
    QWidget* notReady_ = nullptr;
    QWidget* mark_ = nullptr;
    QPointer<QMessageBox> confirmation_;
};

} // namespace kc
