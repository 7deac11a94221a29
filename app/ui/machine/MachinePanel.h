#pragma once

#include "app/model/core/AppModel.h"
#include "app/ui/panels/PanelKit.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <deque>

class QLabel;
class QListWidget;

class QProgressBar;
class QToolButton;

namespace kc {

// The focus column: Z up and down by a chosen step. A step of 10 mm is only taken after the user
// confirms it. Made afresh (at 1 mm) each time the laser turns out to have a Z axis.
class ZFocusControls : public QWidget {
    Q_OBJECT

public:
    static inline const QString bigStepTitle = QStringLiteral("Move Z in 10 mm steps?");

    explicit ZFocusControls(AppModel& model, QWidget* parent = nullptr);

    void refresh();
    double step() const { return step_; }
    // The picker's choice of a step (the big step asks first).
    void chooseStep(double step);

    QPushButton* upButton() const { return up_; }
    QPushButton* downButton() const { return down_; }
    PanelKit::Segmented* stepPicker() const { return picker_; }
    // The open confirmation, if any.
    QMessageBox* confirmation() const { return confirmation_; }

private:
    void showStep();

    AppModel& model_;
    double step_;
    QPushButton* up_;
    QPushButton* down_;
    PanelKit::Segmented* picker_;
    QPointer<QMessageBox> confirmation_;
};

// The item under the laser head: for the inspector's arrange section.
class CenterOnLaserButton : public QPushButton {
    Q_OBJECT

public:
    explicit CenterOnLaserButton(AppModel& model, QWidget* parent = nullptr);
    void refresh();

private:
    AppModel& model_;
};

// The strip below the bed: the jog pad with its step, Home, "Center design here", the focus
// controls when the laser has a Z axis, the running job's progress and time left, the last
// position and the console.
class MachinePanel : public QWidget {
    Q_OBJECT

public:
    static inline const QString rotaryCannotHome =
        QStringLiteral("Rotary is on, so the laser can't home: the roller has no end switch. Turn Rotary off in the "
                       "Laser menu and plug the Y motor back in first.");
    static constexpr double jogFeed = 1500;

    explicit MachinePanel(AppModel& model, QWidget* parent = nullptr);

    void refresh();
    PanelKit::Refresh& refresher() const { return *refresh_; }

    double step() const { return step_; }
    void jog(double dx, double dy);
    void home();

    QWidget* jogColumn() const { return jogColumn_; }
    QToolButton* arrow(int dx, int dy) const;
    QToolButton* homeButton() const { return home_; }
    PanelKit::Segmented* stepPicker() const { return stepPicker_; }
    QPushButton* centerButton() const { return center_; }
    ZFocusControls* focusControls() const { return focus_; }
    QWidget* progressGroup() const { return progressGroup_; }
    QProgressBar* progressBar() const { return bar_; }
    QLabel* percentLabel() const { return percent_; }
    QLabel* timeLeftLabel() const { return timeLeft_; }
    QLabel* statusLabel() const { return status_; }
    QListWidget* console() const { return console_; }

private:
    void refreshConsole();

    AppModel& model_;
    PanelKit::Refresh* refresh_;
    double step_ = 10.0;
    QWidget* jogColumn_;
    QToolButton* arrows_[4];
    QToolButton* home_;
    PanelKit::Segmented* stepPicker_;
    QPushButton* center_;
    QWidget* focusColumn_;
    QPointer<ZFocusControls> focus_;
    QWidget* progressGroup_;
    QProgressBar* bar_;
    QLabel* percent_;
    QLabel* timeLeft_;
    QLabel* status_;
    QListWidget* console_;
    std::deque<QUuid> shownLines_;
    bool consoleShown_ = false;
};

} // namespace kc
