/*
 * Toggles a popup frame holding a newly built packing view. Opening creates the frame, fills it,
 * shows it, then measures and places it beside the button.
 */
#include "app/ui/editing/PackPiecesButton.h"

#include "app/ui/editing/PackPiecesView.h"
#include "app/ui/shell/Icons.h"

#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace kc {

PackPiecesButton::PackPiecesButton(AppModel& model, const QString& title, bool startFilling, QWidget* parent)
    : QPushButton(Icons::named(u"square.grid.3x3.square"), title, parent)
    , model_(model)
    , startFilling_(startFilling)
{
    setToolTip(tr("Fit the pieces as close together as their shapes allow, to use less material"));
    connect(this, &QPushButton::clicked, this, &PackPiecesButton::openPopover);
}

PackPiecesView* PackPiecesButton::popover() const
{
    // A closed frame is deleted only later, so until then it still exists but is hidden; the
    // visibility test treats it as closed.
    return popup_ && popup_->isVisible() ? view_.data() : nullptr;
}

void PackPiecesButton::openPopover()
{
    if (popup_) {
        popup_->close();
        return;
    }
    auto* frame = new QFrame(this, Qt::Popup);
    // Closing deletes the frame and the view in it, which clears both guarded pointers.
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new PackPiecesView(model_, startFilling_, frame);
    layout->addWidget(view);
    popup_ = frame;
    view_ = view;
    frame->show();
    frame->adjustSize();

    // Beside the button on its leading side, level with it, kept on the screen.
    const QRect button(mapToGlobal(QPoint(0, 0)), size());
    const QSize popupSize = frame->size();
    // With the button's left edge at 500 and a popup 340 wide, x becomes 160.
    QPoint at(layoutDirection() == Qt::RightToLeft ? button.right() + 1 : button.left() - popupSize.width(),
              button.center().y() - popupSize.height() / 2);
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // The inner `max` keeps the upper limit from falling below the lower one, which
        // `std::clamp` does not allow; an oversized popup then starts at the left edge.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - popupSize.width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - popupSize.height())));
    }
    frame->move(at);
}

} // namespace kc
