#pragma once

#include "app/model/startup/TourStop.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPainterPath;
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
    // The side the card opens on: `edge`, or the control's other side of that edge when the
    // screen has no room for it there.
    ArrowEdge shownEdge() const { return shownEdge_; }
    // Puts the card beside its control again.
    void follow();

protected:
    // The card's outline with its arrow, in the popover's coordinates.
    QPainterPath outline() const;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QPointer<QWidget> anchor_;
    QPointer<QWidget> window_;
    ArrowEdge edge_;
    ArrowEdge shownEdge_;
    // The card opens inside the control's edge (a control too big to have the card beside it).
    bool inside_ = false;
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
