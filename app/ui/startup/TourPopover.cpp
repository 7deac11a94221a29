/*
 * Shows the tour's cards in one window, each hung by an arrow from the control it talks about. The
 * model's tour stop drives it: TourPresenter::follow() reads the stop, drops a card of another
 * stop and opens a TourPopover around a fresh TourCard. The card's buttons only ask Tour to change
 * the model; the model's changed signal then brings the presenter back to follow(), so a card does
 * not replace itself. TourPopover::follow() turns the control's place on screen into a position,
 * margins and a mask, and outline() gives the one shape that both the mask and the painting use.
 */
#include "app/ui/startup/TourPopover.h"

#include "app/model/core/AppModel.h"
#include "app/model/startup/Tour.h"
#include "app/ui/shell/MainWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kc {
namespace {

const QColor orange = QColor::fromRgb(0xff9500);

} // namespace

// The edge is a side of the control, not of the card: trailing puts the card to the control's
// right, with the arrow on the card's left. A stop without a case here opens below its control.
ArrowEdge arrowEdgeOf(TourStop stop)
{
    switch (stop) {
    case TourStop::material:
    case TourStop::layers:
    case TourStop::jog: return ArrowEdge::trailing;
    case TourStop::canvas: return ArrowEdge::top;
    case TourStop::inspector: return ArrowEdge::leading;
    default: return ArrowEdge::bottom;
    }
}

// Built for one stop and not changed afterwards; another stop needs a new card. The button
// handlers keep a reference to the model, so the model must outlive the card.
TourCard::TourCard(AppModel& model, TourStop stop, QWidget* parent)
    : QWidget(parent),
      stop_(stop)
{
    setObjectName(QStringLiteral("tourCard"));
    setFixedWidth(cardWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    auto* step = new QLabel(Tour::stepLabel(stop), this);
    step->setObjectName(QStringLiteral("step"));
    QFont caption = step->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    caption.setWeight(QFont::DemiBold);
    step->setFont(caption);
    QPalette stepColours = step->palette();
    stepColours.setColor(QPalette::WindowText, orange);
    step->setPalette(stepColours);
    column->addWidget(step);

    auto* title = new QLabel(Tour::title(stop), this);
    title->setObjectName(QStringLiteral("title"));
    QFont headline = title->font();
    headline.setWeight(QFont::DemiBold);
    headline.setPointSizeF(headline.pointSizeF() * 1.1);
    title->setFont(headline);
    title->setWordWrap(true);
    column->addWidget(title);

    auto* text = new QLabel(Tour::text(stop), this);
    text->setObjectName(QStringLiteral("text"));
    // Plain text shows angle brackets and the like as written; by default a label would guess
    // whether the text is rich.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    column->addWidget(text);

    auto* buttons = new QHBoxLayout;
    // First and last come from the order of allCases, while Back and Next step the raw value by
    // one. The two agree only as long as raw values follow that order without gaps: from raw value
    // 4, Back asks for 3 and Next for 5.
    const bool first = stop == TourStops::allCases.front();
    const bool last = stop == TourStops::allCases.back();
    // The last card has no Skip and the first no Back, so skip_ or back_ stays null there and
    // callers of skipButton() and backButton() must check.
    if (!last) {
        skip_ = new QPushButton(QStringLiteral("Skip tour"), this);
        skip_->setObjectName(QStringLiteral("skip"));
        skip_->setFlat(true);
        skip_->setCursor(Qt::PointingHandCursor);
        skip_->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); border: none; padding: 0; }"));
        connect(skip_, &QPushButton::clicked, this, [&model] { Tour::endTour(model); });
        buttons->addWidget(skip_);
    }
    buttons->addStretch(1);
    const int raw = TourStops::rawValue(stop);
    if (!first) {
        back_ = new QPushButton(QStringLiteral("Back"), this);
        back_->setObjectName(QStringLiteral("back"));
        back_->setAutoDefault(false);
        connect(back_, &QPushButton::clicked, this,
                [&model, raw] { Tour::showTourStop(model, TourStops::fromRawValue(raw - 1)); });
        buttons->addWidget(back_);
    }
    primary_ = new QPushButton(last ? QStringLiteral("Done") : QStringLiteral("Next"), this);
    primary_->setObjectName(last ? QStringLiteral("done") : QStringLiteral("next"));
    QPalette tint = primary_->palette();
    tint.setColor(QPalette::Button, orange);
    tint.setColor(QPalette::ButtonText, Qt::white);
    primary_->setPalette(tint);
    // "Done" asks for no stop, which ends the tour.
    connect(primary_, &QPushButton::clicked, this, [&model, raw, last] {
        Tour::showTourStop(model, last ? std::nullopt : TourStops::fromRawValue(raw + 1));
    });
    buttons->addWidget(primary_);
    column->addLayout(buttons);
}

// Parented to the control's window, so it is deleted with that window. The two event filters do
// different jobs: the control reports its own moves and resizes in the layout, the window also
// reports being hidden and shown.
TourPopover::TourPopover(AppModel& model, TourStop stop, QWidget& anchor, ArrowEdge edge)
    : QWidget(anchor.window(), Qt::Tool | Qt::FramelessWindowHint),
      anchor_(&anchor),
      window_(anchor.window()),
      edge_(edge),
      shownEdge_(edge)
{
    setObjectName(QStringLiteral("tourPopover"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    card_ = new TourCard(model, stop, this);
    layout->addWidget(card_);
    anchor.installEventFilter(this);
    if (window_)
        window_->installEventFilter(this);
    adjustSize();
    // follow() measures card_ and sets margins on the layout, so both must exist before this call.
    follow();
}

// The order of the stages matters: measure the card with its arrow, pick the side, set the
// margins, slide the card within window and screen, then resize, move and cut the mask. Does
// nothing once the control is gone.
void TourPopover::follow()
{
    if (!anchor_)
        return;
    const QRect control(anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size());
    const QRect area = anchor_->screen() ? anchor_->screen()->availableGeometry() : QRect();
    // The card's size with the arrow on the side it points from. The wrapped text's height is
    // asked for the card's own width: the plain size hint lays a text of several lines out
    // wider than the card, and the lines past the hint's height would be cut off.
    const int cardWidth = TourCard::cardWidth;
    const int cardHeight = card_->hasHeightForWidth() ? card_->heightForWidth(cardWidth) : card_->sizeHint().height();
    const QSize cardSize(cardWidth, cardHeight);
    const bool vertical = edge_ == ArrowEdge::top || edge_ == ArrowEdge::bottom;
    // The arrow takes its strip from the side facing the control: a card 150 high becomes 320 x
    // 160 above or below, and 330 x 150 at the sides.
    const QSize size = vertical ? cardSize + QSize(0, arrowSize) : cardSize + QSize(arrowSize, 0);
    // Beside the control on the given edge, or, where the screen has no room there, just inside
    // that edge (a control as big as the bed).
    QPoint at;
    // QRect's bottom() and right() are the last pixels inside, hence the + 1 to start outside.
    // With the control's bottom() at 879, a height of 160 and a screen area ending at 899, the
    // card would run from 880 to 1040, so it goes inside with its top at 879 - 160 = 719. Without
    // a known screen the area is invalid and the card stays outside.
    switch (edge_) {
    case ArrowEdge::bottom:
        at = QPoint(control.center().x() - size.width() / 2, control.bottom() + 1);
        inside_ = area.isValid() && at.y() + size.height() > area.bottom();
        if (inside_)
            at.setY(control.bottom() - size.height());
        break;
    case ArrowEdge::top:
        at = QPoint(control.center().x() - size.width() / 2, control.top() - size.height());
        inside_ = area.isValid() && at.y() < area.top();
        if (inside_)
            at.setY(control.top());
        break;
    case ArrowEdge::trailing:
        at = QPoint(control.right() + 1, control.center().y() - size.height() / 2);
        inside_ = area.isValid() && at.x() + size.width() > area.right();
        if (inside_)
            at.setX(control.right() - size.width());
        break;
    case ArrowEdge::leading:
        at = QPoint(control.left() - size.width(), control.center().y() - size.height() / 2);
        inside_ = area.isValid() && at.x() < area.left();
        if (inside_)
            at.setX(control.left());
        break;
    }
    const auto opposite = [](ArrowEdge edge) {
        switch (edge) {
        case ArrowEdge::top: return ArrowEdge::bottom;
        case ArrowEdge::bottom: return ArrowEdge::top;
        case ArrowEdge::leading: return ArrowEdge::trailing;
        case ArrowEdge::trailing: return ArrowEdge::leading;
        }
        return edge;
    };
    // Inside, the card lies on the other side of the same edge, so the arrow turns round: for
    // bottom, the card sits above the control's lower edge and points down at it.
    shownEdge_ = inside_ ? opposite(edge_) : edge_;
    const int a = arrowSize;
    // Keeps the card's content off the arrow's strip. outline() takes the same strip off the body,
    // so the two must change together.
    layout()->setContentsMargins(shownEdge_ == ArrowEdge::trailing ? a : 0, shownEdge_ == ArrowEdge::bottom ? a : 0,
                                 shownEdge_ == ArrowEdge::leading ? a : 0, shownEdge_ == ArrowEdge::top ? a : 0);
    // Slid along the control's edge to stay over the window where it fits (a card centred on a
    // control at the window's side would hang half outside), and kept on the window's screen;
    // the arrow still points at the control's middle.
    if (window_) {
        const QRect frame = window_->frameGeometry();
        // The size test also keeps the clamp's bounds in order, as std::clamp requires. For a
        // frame from 0 to 999 and a popover 320 wide, x may run from 0 to 680, so a card wanted at
        // 800 lands at 680.
        if (vertical && frame.width() >= size.width())
            at.setX(std::clamp(at.x(), frame.left(), frame.right() + 1 - size.width()));
        else if (!vertical && frame.height() >= size.height())
            at.setY(std::clamp(at.y(), frame.top(), frame.bottom() + 1 - size.height()));
    }
    if (area.isValid()) {
        // If the screen is smaller than the popover, the inner std::max stops the upper bound
        // falling below the lower one, and the left or top edge wins.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - size.width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - size.height())));
    }
    resize(size);
    move(at);
    // Needed besides the one in resizeEvent(): a move without a resize can shift the arrow along
    // the card. It comes after resize() and move() because outline() reads the current size and
    // position.
    setMask(QRegion(outline().toFillPolygon().toPolygon()));
    update();
}

// Watches without consuming: the base class returns false, so the control and the window still get
// their events. On the window's Show the card is placed before it appears.
bool TourPopover::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        follow();
        break;
    case QEvent::Hide:
        if (watched == window_)
            hide();
        break;
    case QEvent::Show:
        if (watched == window_) {
            follow();
            show();
        }
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

// Keys arrive here when the focused button leaves them unhandled.
void TourPopover::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // Only a change of the stop closes the card.
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        card_->primaryButton()->click();
        event->accept();
        return;
    default: QWidget::keyPressEvent(event);
    }
}

// Takes activation and focus so that Return works without a click on the card first.
void TourPopover::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    follow();
    activateWindow();
    raise();
    card_->primaryButton()->setFocus(Qt::ActiveWindowFocusReason);
}

QPainterPath TourPopover::outline() const
{
    const int a = arrowSize;
    const ArrowEdge edge = shownEdge_;
    // The half-pixel inset centres the one-pixel border on whole pixels. For a 320 x 160 popover
    // on the bottom edge, the body runs from (0.5, 10.5) to (319.5, 159.5).
    const QRectF body = QRectF(rect()).adjusted(edge == ArrowEdge::trailing ? a : 0, edge == ArrowEdge::bottom ? a : 0,
                                                edge == ArrowEdge::leading ? -a : 0, edge == ArrowEdge::top ? -a : 0)
                            .adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(body, 10, 10);
    // The arrow points at the control's middle, wherever the screen's edge pushed the card.
    QPointF tip;
    if (anchor_) {
        const QRect control(anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size());
        tip = mapFromGlobal(control.center());
    }
    QPolygonF arrow;
    // Keeps the arrow's base clear of the rounded corners: on a body from 0.5 to 319.5 the tip
    // stays between 26.5 and 293.5. The body must be at least 52 long on that side, or the bounds
    // would cross.
    const auto clampX = [&](double x) { return std::clamp(x, body.left() + 16 + a, body.right() - 16 - a); };
    const auto clampY = [&](double y) { return std::clamp(y, body.top() + 16 + a, body.bottom() - 16 - a); };
    switch (edge) {
    case ArrowEdge::bottom: {
        const double x = clampX(tip.x());
        // The base lies one pixel inside the body so that the two shapes overlap and join.
        arrow << QPointF(x - a, body.top() + 1) << QPointF(x, body.top() - a) << QPointF(x + a, body.top() + 1);
        break;
    }
    case ArrowEdge::top: {
        const double x = clampX(tip.x());
        arrow << QPointF(x - a, body.bottom() - 1) << QPointF(x, body.bottom() + a) << QPointF(x + a, body.bottom() - 1);
        break;
    }
    case ArrowEdge::trailing: {
        const double y = clampY(tip.y());
        arrow << QPointF(body.left() + 1, y - a) << QPointF(body.left() - a, y) << QPointF(body.left() + 1, y + a);
        break;
    }
    case ArrowEdge::leading: {
        const double y = clampY(tip.y());
        arrow << QPointF(body.right() - 1, y - a) << QPointF(body.right() + a, y) << QPointF(body.right() - 1, y + a);
        break;
    }
    }
    QPainterPath pointer;
    pointer.addPolygon(arrow);
    // Uniting the shapes drops the line between body and arrow, so the border runs round both as
    // one.
    return shape.united(pointer);
}

void TourPopover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.setBrush(palette().color(QPalette::Window));
    painter.drawPath(outline());
}

void TourPopover::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Without a compositor the translucent corners would show black; the mask cuts them away.
    setMask(QRegion(outline().toFillPolygon().toPolygon()));
}

// contentShown matters for a stop set while the window is not visible: follow() returns early then
// and opens the card on this later call.
TourPresenter::TourPresenter(MainWindow& window)
    : QObject(&window),
      window_(window)
{
    connect(&window.model(), &AppModel::changed, this, [this](AppModel::Field field) {
        if (field == AppModel::Field::tourStop)
            follow();
    });
    connect(&window, &MainWindow::contentShown, this, &TourPresenter::follow);
}

// The popover is the window's child, so it may already be gone; the QPointer is then null and the
// delete does nothing.
TourPresenter::~TourPresenter()
{
    delete popover_;
}

// Can be called repeatedly: a card already showing the current stop is left alone.
void TourPresenter::follow()
{
    const std::optional<TourStop> stop = window_.model().tourStop();
    if (popover_ && (!stop || popover_->card()->stop() != *stop)) {
        // Deletion is deferred because the change of stop may come from a button inside this very
        // card, whose click handler is still running. The pointer is cleared at once so that a new
        // card can open below.
        popover_->hide();
        popover_->deleteLater();
        popover_ = nullptr;
    }
    if (!stop || popover_ || !window_.isVisible())
        return;
    QWidget* anchor = window_.tourAnchor(*stop);
    if (!anchor || !anchor->isVisible()) {
        // This window has no control for the stop: pass it over, the way the tour was going.
        const int step = last_ && TourStops::rawValue(*stop) < TourStops::rawValue(*last_) ? -1 : 1;
        // Recorded before the model changes, since that change can bring control back into
        // follow(). Going from stop 5 back to a missing 4 gives a step of -1 and tries 3, then 2;
        // with no earlier stop the search goes forward.
        last_ = stop;
        // Runs until the raw value names no stop. Running off either end without finding a visible
        // control ends the tour.
        for (int raw = TourStops::rawValue(*stop) + step; TourStops::fromRawValue(raw); raw += step) {
            const TourStop next = *TourStops::fromRawValue(raw);
            if (QWidget* other = window_.tourAnchor(next); other && other->isVisible()) {
                Tour::showTourStop(window_.model(), next);
                return;
            }
        }
        Tour::endTour(window_.model());
        return;
    }
    last_ = stop;
    popover_ = new TourPopover(window_.model(), *stop, *anchor, arrowEdgeOf(*stop));
    popover_->show();
}

} // namespace kc
