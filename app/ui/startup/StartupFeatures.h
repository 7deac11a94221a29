#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

namespace kc {

class CancelToken;
class KestrelcutApp;
class MainWindow;
class StartupState;
class UpdateController;

// Over the window's content at start: the burn-in splash (or the still one under Reduce Motion,
// or nothing in a demo) while the start-up sequence runs; then the release notes or the tour
// offer. Owns the window's start-up state.
class StartupView final : public QWidget {
    Q_OBJECT

public:
    StartupView(MainWindow& window, bool reduceMotion);
    ~StartupView() override;

    StartupState& state() const { return *state_; }
    QWidget* splash() const { return splash_; }

private:
    void start();
    void fadeOut();

    MainWindow& window_;
    StartupState* state_ = nullptr;
    QWidget* splash_ = nullptr;
    std::shared_ptr<CancelToken> token_;
};

// The start-up and service features: the splash and start-up sequence in every window, the
// tour's cards, the review question, update checks and the Help rows.
namespace StartupFeatures {

// Before the first window.
void registerWith(KestrelcutApp& app);

// Hangs the tour's cards in `window` (done for every window by `registerWith`).
void attachTour(MainWindow& window);

// The application's update checks, once registered.
UpdateController* updates(KestrelcutApp& app);

} // namespace StartupFeatures
} // namespace kc
