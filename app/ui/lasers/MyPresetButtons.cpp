/*
 * Offers saving the current settings as a preset and deleting a saved one, each through a
 * temporary window that deletes itself on close. QPointers follow these windows, so a closed one
 * reads as null once it is gone, and visibility tells an open one from one still waiting for
 * deletion. The popover does its own saving and only asks to be closed, while deletion runs from
 * the confirmation's button. Changes in the model decide whether Delete is shown.
 */
#include "app/ui/lasers/MyPresetButtons.h"

#include "app/model/core/AppModel.h"
#include "app/model/lasers/MaterialPresets.h"
#include "app/model/lasers/MyMaterials.h"
#include "app/ui/editing/EditingCommands.h"
#include "app/ui/lasers/PresetStyle.h"
#include "app/ui/lasers/SaveMyPresetPopover.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace kc {

namespace {

QPushButton* linkButton(const QString& title, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(PresetStyle::captionFont(button->font()));
    // Inside a dialog a push button is auto-default and could answer Enter. With tab focus only, a
    // click does not take the focus from the field being edited.
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

} // namespace

MyPresetButtons::MyPresetButtons(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model)
{
    setObjectName(QStringLiteral("myPresetButtons"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    save_ = linkButton(QStringLiteral("Save as my preset…"), this);
    save_->setToolTip(QStringLiteral("Keep these power and speed settings as a material of your own"));
    save_->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); border: none; padding: 2px 0px; }"));
    delete_ = linkButton(QStringLiteral("Delete"), this);
    delete_->setStyleSheet(QStringLiteral("QPushButton { color: #d70015; border: none; padding: 2px 0px; }"));
    row->addWidget(save_, 0, Qt::AlignVCenter);
    row->addWidget(delete_, 0, Qt::AlignVCenter);
    row->addStretch(1);

    connect(save_, &QPushButton::clicked, this, &MyPresetButtons::openPopover);
    connect(delete_, &QPushButton::clicked, this, &MyPresetButtons::askToDelete);
    // These are the fields that can change whether the chosen material counts as a saved one for
    // this laser.
    connect(&model_, &AppModel::changed, this, [this](AppModel::Field field) {
        switch (field) {
        case AppModel::Field::material:
        case AppModel::Field::myMaterials:
        case AppModel::Field::laserWatts:
            refresh();
            break;
        default:
            break;
        }
    });
    refresh();
}

// With no material chosen, or one that is not among those saved for this laser, Delete is hidden.
void MyPresetButtons::refresh()
{
    const std::optional<QString>& material = model_.material();
    delete_->setVisible(material && MaterialPresets::savedMaterialsForLaser(model_).contains(*material));
}

// Works as a toggle: a call while the popover is open closes it.
void MyPresetButtons::openPopover()
{
    if (saving()) {
        popup_->close();
        return;
    }
    // A closed popover may still wait for its deletion; each opening starts afresh.
    delete popup_.data();
    // As a popup the frame closes on a click outside it. It owns the view, so deleting the frame
    // also clears `popover_`.
    auto* frame = new QFrame(this, Qt::Popup);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new SaveMyPresetPopover(model_, frame);
    layout->addWidget(view);
    // Closing only schedules the deletion, so the view is still alive when its `done` signal
    // returns.
    connect(view, &SaveMyPresetPopover::done, frame, &QFrame::close);
    popup_ = frame;
    popover_ = view;
    view->fill();
    frame->show();
    // Sized before the position is worked out, because the placement below needs the final width
    // and height.
    frame->adjustSize();
    view->nameField()->setFocus();

    // Beside the button on its trailing side, level with it, kept on the screen.
    const QRect button(save_->mapToGlobal(QPoint(0, 0)), save_->size());
    const QSize size = frame->size();
    // QRect::right() is the last column inside the button: with left 100 and width 80 it is 179,
    // so the frame starts at 180. From right to left, a frame 330 wide would start at -230 and
    // rely on the clamp below.
    QPoint at(layoutDirection() == Qt::RightToLeft ? button.left() - size.width() : button.right() + 1,
              button.center().y() - size.height() / 2);
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // std::clamp needs its lower bound not above its upper one. The inner max ensures that for
        // a frame larger than the screen, which then keeps its left and top edges visible.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - size.width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - size.height())));
    }
    frame->move(at);
}

void MyPresetButtons::closePopover()
{
    if (popup_)
        popup_->close();
}

// Does nothing while a confirmation is already shown or when no material is chosen.
void MyPresetButtons::askToDelete()
{
    if (confirmDelete() || !model_.material())
        return;
    delete confirmation_.data();
    // The dialog acts on the material chosen when it opened, whatever is chosen by the time the
    // user answers.
    const QString name = *model_.material();
    auto* box = new QMessageBox(QMessageBox::Warning, QString(), QStringLiteral("Delete your preset “") + name + QStringLiteral("”?"),
                                QMessageBox::NoButton, window());
    // The name is the user's own text and must not be read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    QPushButton* confirm = box->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    EditingCommands::markDestructive(*confirm);
    box->addButton(QMessageBox::Cancel);
    // Enter picks Cancel, so deleting takes a deliberate choice.
    box->setDefaultButton(QMessageBox::Cancel);
    // Only the Delete button is connected; Cancel or Escape just closes the box.
    connect(confirm, &QPushButton::clicked, this, [this, name] { MyMaterials::deleteMyMaterial(model_, name); });
    confirmation_ = box;
    box->open();
}

} // namespace kc
