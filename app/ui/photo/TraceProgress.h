#pragma once

#include "LaserCore/base/Clock.h"
#include "app/model/core/AppModelTypes.h"

#include <QLabel>
#include <QTimer>
#include <QWidget>

class QProgressBar;
class QPushButton;

namespace kc {

class AppModel;
class KestrelcutApp;

// A label that keeps to one line and cuts its text with an ellipsis where it does not fit.
class OneLineLabel final : public QLabel {
    Q_OBJECT

public:
    // `widest`: the width it asks for at most.
    OneLineLabel(int widest, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    QString fullText() const { return full_; }
    // The text as it shows at the present width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int widest_;
    QString full_;
};

// The card at the bottom of the bed while pictures are being traced: what is traced (the first
// job, and how many more), for how long, that the user can keep working, and Cancel. The time
// ticks on whole seconds from the first job's start, both read from the model's clock; it never
// shows less than 0:00.
class TraceProgress final : public QWidget {
    Q_OBJECT

public:
    static constexpr int widestLine = 360;

    explicit TraceProgress(AppModel& model, QWidget* parent = nullptr);

    // "m:ss" of whole seconds; minutes are not wrapped into hours.
    static QString elapsedText(qint64 seconds);
    // "Tracing <name>…", with " (and N more)" while more jobs run.
    static QString title(const TraceJobs& jobs);

    // Whole seconds since the first job started, never below 0.
    qint64 elapsedSeconds() const;

    // Shows the model's jobs as they are now.
    void refresh();

    QString titleText() const { return title_->fullText(); }
    QString statusText() const { return status_->fullText(); }
    OneLineLabel* titleLabel() const { return title_; }
    OneLineLabel* statusLabel() const { return status_; }
    QPushButton* cancelButton() const { return cancel_; }

    // Fills the window's trace slot in every window. Before the first window.
    static void registerWith(KestrelcutApp& app);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void scheduleTick();
    void cancelFirst();

    AppModel& model_;
    OneLineLabel* title_ = nullptr;
    OneLineLabel* status_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QTimer tick_;
};

} // namespace kc
