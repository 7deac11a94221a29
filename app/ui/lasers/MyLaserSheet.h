#pragma once

#include "app/model/core/CancelToken.h"

#include <QDialog>
#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QLabel;
class QMessageBox;
class QScrollArea;
class QToolButton;

namespace kc {

class AppModel;
class LaserCheckState;
class LaserCheckWorkflow;
class MainWindow;
class ModelTasks;
class PresentationHost;

// Brings the known-laser list and then the status of the sent checks up to date, one after the
// other. Cancelling the token aborts the request under way and applies nothing more. Failures
// are the refreshes' own business.
QCoro::Task<void> refreshLaserChecks(QPointer<LaserCheckState> state, std::shared_ptr<const CancelToken> token);

// The My laser sheet: the laser list, or the add-my-laser form while the check's `adding` is
// set. It holds nothing of its own; closing it keeps whatever the form holds.
class MyLaserSheet final : public QDialog {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 560;
    static constexpr int bodyMaxHeight = 600;

    MyLaserSheet(AppModel& model, LaserCheckWorkflow& workflow, std::function<void()> done, QWidget* parent = nullptr);
    ~MyLaserSheet() override;

    QWidget* body() const;
    QLabel* title() const { return title_; }
    QToolButton* closeButton() const { return close_; }
    // The token of the refresh the latest show started; none before the first show.
    std::shared_ptr<const CancelToken> refreshToken() const { return token_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showFace();
    void cancelRefresh();

    AppModel& model_;
    LaserCheckWorkflow& workflow_;
    std::function<void()> done_;
    QLabel* title_ = nullptr;
    QToolButton* close_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    int face_ = -1;
    std::shared_ptr<CancelToken> token_;
};

// What the laser features hang on the main window: the My laser sheet while `showMyLaser` is
// set, the refresh when the window comes on screen, and the "Thank you!" alert.
class MyLaserHooks final : public QObject {
    Q_OBJECT

public:
    // Attaches to `window`, whose presentations must not have started yet.
    static MyLaserHooks* attach(MainWindow& window, LaserCheckWorkflow& workflow);

    // Over any window with its presentation host.
    MyLaserHooks(QWidget& window, AppModel& model, PresentationHost& host, LaserCheckWorkflow& workflow);

    QMessageBox* thankYouBox() const { return thankYou_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showThankYou();

    QWidget& window_;
    AppModel& model_;
    QPointer<QMessageBox> thankYou_;
    std::shared_ptr<CancelToken> token_;
};

} // namespace kc
