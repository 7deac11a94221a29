#pragma once

#include <QWidget>

#include <functional>

class QPushButton;

namespace kc {

class AppModel;

// The toolbar's burn controls: Stop while the laser does anything, then one of Pause, Resume
// and Burn by the job's state. They keep nothing of their own and follow the model.
class RunButtons final : public QWidget {
    Q_OBJECT

public:
    explicit RunButtons(AppModel& model, QWidget* parent = nullptr);

    QPushButton* stopButton() const { return stop_; }
    QPushButton* pauseButton() const { return pause_; }
    QPushButton* resumeButton() const { return resume_; }
    QPushButton* burnButton() const { return burn_; }

    // A button action that does nothing within half a second of the application coming forward or
    // the machine waking (a click that only raised the window), and `action` otherwise.
    static std::function<void()> guarded(AppModel& model, std::function<void(AppModel&)> action);
    // Burn: the not-connected alert, the checklist, or (checklist switched off and no homing
    // needed) the burn itself. Guarded.
    static void burnPressed(AppModel& model);

private:
    void refresh();

    AppModel& model_;
    QPushButton* stop_ = nullptr;
    QPushButton* pause_ = nullptr;
    QPushButton* resume_ = nullptr;
    QPushButton* burn_ = nullptr;
};

} // namespace kc
