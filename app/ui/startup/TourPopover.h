#pragma once

#include "app/model/startup/TourStop.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace kc {

class AppModel;
class MainWindow;

// The side of its control at which a card's arrow sits; the card opens on that side.
enum class ArrowEdge { top, bottom, leading, trailing };

ArrowEdge arrowEdgeOf(TourStop stop);

// The content of one tour card: "n of 11", the title, the text, and Skip tour · Back · Next/Done.
class TourCard final : public QWidget {
    Q_OBJECT

public:
    static constexpr int cardWidth = 320;

    TourCard(AppModel& model, TourStop stop, QWidget* parent = nullptr);

    TourStop stop() const { return stop_; }
    QPushButton* skipButton() const { return skip_; }
    QPushButton* backButton() const { return back_; }
    QPushButton* primaryButton() const { return primary_; }

private:
    TourStop stop_;
    QPushButton* skip_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* primary_ = nullptr;
};

// A card hanging from a control by an arrow: a frameless tool window, so that clicks elsewhere
// and Escape leave it open (only a change of the model's stop closes it). It follows its control
// when the window moves or resizes and hides with the window. Return presses Next or Done.
class TourPopover final : public QWidget {
    Q_OBJECT

public:
    static constexpr int arrowSize = 10;

    TourPopover(AppModel& model, TourStop stop, QWidget& anchor, ArrowEdge edge);

    TourCard* card() const { return card_; }
    ArrowEdge edge() const { return edge_; }
    // Puts the card beside its control again.
    void follow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QPointer<QWidget> anchor_;
    QPointer<QWidget> window_;
    ArrowEdge edge_;
    TourCard* card_ = nullptr;
};

// Shows the card of the model's `tourStop` on its control in one window. A stop whose control
// this window lacks is passed over in the direction the tour was going.
class TourPresenter final : public QObject {
    Q_OBJECT

public:
    explicit TourPresenter(MainWindow& window);
    ~TourPresenter() override;

    TourPopover* popover() const { return popover_; }

private:
    void follow();

    MainWindow& window_;
    QPointer<TourPopover> popover_;
    std::optional<TourStop> last_;
};

} // namespace kc
