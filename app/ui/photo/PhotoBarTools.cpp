/*
 * Fills a design bar row with the controls for one selected picture and paints the switches among
 * them. A click writes to the model and leaves the control's own look alone where it can; the
 * handler registered at the end of build then reads the model back and sets what the switches, the
 * style menu and the preview box show. Since the model is the one source of truth, click handlers
 * ask it for the present state before they reverse it. The adjust popup is made at its first
 * opening and stays a child of its button, and each of the two closes or unchecks the other.
 */
#include "app/ui/photo/PhotoBarTools.h"

#include "LaserCore/document/DitherMethod.h"
#include "app/model/core/AppModel.h"
#include "app/model/editing/Selection.h"
#include "app/model/photo/PhotoAdjustments.h"
#include "app/model/photo/PhotoEditing.h"
#include "app/model/photo/PhotoMask.h"
#include "app/model/photo/PictureTracing.h"
#include "app/ui/canvas/CanvasStyle.h"
#include "app/ui/editing/DesignBarParts.h"
#include "app/ui/photo/PhotoAdjustSliders.h"
#include "app/ui/shell/Icons.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kc {

namespace {

constexpr int iconSide = 14;
constexpr int gap = 4;
constexpr int sidePadding = 6;
constexpr int topPadding = 3;
constexpr int dividerHeight = 18;
// Also the cycle length of the spinner's step. Must stay above 1, because paintEvent divides by
// one less than this.
constexpr int spinnerSpokes = 8;

// The popup closes itself on a click elsewhere; the Adjust button follows it.
class AdjustPopup final : public QFrame {
public:
    // The parent has to be the Adjust button itself: hideEvent reaches the button to uncheck
    // through parentWidget().
    AdjustPopup(AppModel& model, QWidget* parent) : QFrame(parent, Qt::Popup)
    {
        setFrameShape(QFrame::StyledPanel);
        setObjectName(QStringLiteral("photoAdjustPopup"));
        // A click on Adjust that closes the popup must not reach the button again and reopen it.
        setAttribute(Qt::WA_NoMouseReplay);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->addWidget(new PhotoAdjustSliders(model, this));
    }

protected:
    // Runs however the popup was closed. After a click elsewhere the button is still checked, so
    // unchecking it emits toggled(false); the handler in build then finds the popup no longer
    // visible and stops there. When the button itself did the closing it is already unchecked, and
    // setChecked does nothing.
    void hideEvent(QHideEvent* event) override
    {
        QFrame::hideEvent(event);
        if (auto* button = qobject_cast<QAbstractButton*>(parentWidget()))
            button->setChecked(false);
    }
};

// One lookup serves both the click handlers and the refresh, so that they agree on which picture
// the bar is about.
std::optional<JobItem> barPicture(const AppModel& model)
{
    return PhotoMask::selectedPicture(model);
}

// Changes a copy of the selected item and hands the whole item back, so the model sees nothing
// until setSelectedItem. With no selection, or an item whose content is not an image, it does
// nothing.
void flipInvert(AppModel& model)
{
    std::optional<JobItem> item = Selection::selectedItem(model);
    if (!item)
        return;
    auto* image = std::get_if<ImageContent>(&item->content);
    if (!image)
        return;
    image->adjustments.invert = !image->adjustments.invert;
    Selection(model).setSelectedItem(item);
}

} // namespace

// The timer belongs to the button but stays stopped here; setState starts it when work begins. At
// 80 ms a step, eight spokes make a full turn in 640 ms.
PhotoToggle::PhotoToggle(const QString& title, const QString& symbol, const QString& help, QWidget* parent)
    : QAbstractButton(parent)
    , help_(help)
    , spinner_(new QTimer(this))
{
    setText(title);
    setIcon(Icons::named(symbol));
    setToolTip(help);
    setAccessibleName(title);
    setAccessibleDescription(help);
    // A click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    // Fixed both ways, the button gets the size from sizeHint, which is why a change of compact
    // has to call updateGeometry.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    spinner_->setInterval(80);
    connect(spinner_, &QTimer::timeout, this, [this] {
        spinnerStep_ = (spinnerStep_ + 1) % spinnerSpokes;
        update();
    });
}

// The only place that sets on and busy. The button is not checkable, so a click by itself does not
// change the highlight; that waits for the next refresh from the model. While busy it is disabled
// and cannot be clicked a second time.
void PhotoToggle::setState(bool on, bool busy)
{
    on_ = on;
    busy_ = busy;
    setEnabled(!busy);
    // A running timer is left alone. Starting it again would begin a new 80 ms wait, and refreshes
    // arriving faster than that would hold the spinner still.
    if (busy && !spinner_->isActive())
        spinner_->start();
    else if (!busy)
        spinner_->stop();
    update();
}

// Setting the same mode again returns early and spares the bar a new layout. On a real change the
// width differs, so the layout must ask for sizeHint anew as well as repaint.
void PhotoToggle::setCompact(bool compact)
{
    if (compact == compact_)
        return;
    compact_ = compact;
    setToolTip(compact ? BarButton::compactToolTip(text(), help_) : help_);
    updateGeometry();
    update();
}

// Compact gives 6 + 14 + 6 = 26, a square. With a title 80 wide it is 6 + 14 + 4 + 80 + 6 = 110.
// The height follows the font but never drops below 26: a font 17 high gives 23 and is raised to
// 26, one 24 high gives 30.
QSize PhotoToggle::sizeHint() const
{
    if (compact_)
        return {sidePadding + iconSide + sidePadding, 26};
    const int textWidth = fontMetrics().horizontalAdvance(text());
    const int height = std::max(iconSide, fontMetrics().height()) + 2 * topPadding;
    return {sidePadding + iconSide + gap + textWidth + sidePadding, std::max(height, 26)};
}

void PhotoToggle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (on_) {
        QPainterPath background;
        background.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        painter.fillPath(background, CanvasStyle::faded(CanvasStyle::accent(palette()), 0.3));
    }
    // Centred when compact, otherwise at the left padding with the title after it. At the compact
    // width of 26 both come to 6.
    const double symbolLeft = compact_ ? (width() - iconSide) / 2.0 : sidePadding;
    const QRectF symbolBox(symbolLeft, (height() - iconSide) / 2.0, iconSide, iconSide);
    if (busy_) {
        const QPointF centre = symbolBox.center();
        const QColor ink = CanvasStyle::secondary(palette());
        for (int spoke = 0; spoke < spinnerSpokes; ++spoke) {
            QColor shade = ink;
            // Opacity runs from 0.25 to 1 round the circle, shifted by the step. At step 0 spoke 0
            // is faintest and spoke 7 full; at step 1 spoke 7 is faintest and spoke 6 full.
            // Dividing by 7 rather than 8 lets the last one reach exactly 1.
            shade.setAlphaF(0.25 + 0.75 * double((spoke + spinnerStep_) % spinnerSpokes) / (spinnerSpokes - 1));
            painter.save();
            painter.translate(centre);
            painter.rotate(360.0 / spinnerSpokes * spoke);
            painter.setPen(QPen(shade, 1.6, Qt::SolidLine, Qt::RoundCap));
            // Drawn upwards from the translated centre and turned 45 degrees per spoke. Each line
            // runs from about 3 to 6.3 pixels out, which leaves the middle open and fits the 14
            // pixel box.
            painter.drawLine(QPointF(0, -iconSide * 0.22), QPointF(0, -iconSide * 0.45));
            painter.restore();
        }
    } else {
        const QColor iconColour = isEnabled() ? CanvasStyle::orange() : CanvasStyle::secondary(palette());
        painter.drawPixmap(symbolBox.toRect(), BarButton::tinted(icon(), iconSide, iconColour, devicePixelRatioF()));
    }
    if (compact_)
        return;
    // A busy button is disabled too, yet its title keeps the normal text colour; only the symbol
    // gives way to the spinner.
    painter.setPen(isEnabled() || busy_ ? palette().color(QPalette::WindowText) : CanvasStyle::secondary(palette()));
    // Takes off the same paddings, symbol and gap that sizeHint added, so 110 wide leaves the 80
    // the title needs.
    const QRect textRect(sidePadding + iconSide + gap, 0, width() - sidePadding * 2 - iconSide - gap, height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text());
}

namespace PhotoBarTools {

// Call once per row, since each call adds a full set of controls. The handlers hold `row` and
// `model` by reference, so the model must outlive the row. The widgets are children of the row,
// and each connection has a context object that ends it together with the widget.
void build(BarRow& row, AppModel& model)
{
    row.addButton(QStringLiteral("Crop"), QStringLiteral("crop"),
                  QStringLiteral("Cut the picture down to the part you want"), {}, [&model] {
                      if (const std::optional<JobItem> item = barPicture(model))
                          model.setCroppingPhotoID(item->id);
                  });

    // False also when there is no picture, so the hint, which takes the opposite condition, goes
    // with that case.
    auto hasMask = [](const AppModel& m) {
        const std::optional<JobItem> item = barPicture(m);
        return item && item->clip.has_value();
    };
    auto* removeMask = new BarButton(QStringLiteral("Remove mask"), QStringLiteral("circle.dashed"),
                                     QStringLiteral("Show the whole picture again"), &row);
    removeMask->setObjectName(QStringLiteral("removeMask"));
    QObject::connect(removeMask, &QAbstractButton::clicked, removeMask, [&model] { PhotoMask(model).removeMask(); });
    row.addWidget(removeMask, hasMask);
    auto* hint = new QLabel(QStringLiteral("Mask: select with a shape"), &row);
    hint->setObjectName(QStringLiteral("maskHint"));
    hint->setToolTip(QStringLiteral("To show the picture only inside a circle, heart or text: select the picture and the "
                                    "shape together, then Mask to shape."));
    QPalette hintPalette = hint->palette();
    hintPalette.setColor(QPalette::WindowText, CanvasStyle::secondary(hintPalette));
    hint->setPalette(hintPalette);
    row.addWidget(hint, [hasMask](const AppModel& m) { return !hasMask(m); });
    row.addWidget(new BarDivider(dividerHeight, &row));

    auto* background = new PhotoToggle(QStringLiteral("Remove background"), QStringLiteral("person.crop.rectangle"),
                                       QStringLiteral("Cut the subject out. Click again to bring the background back."), &row);
    background->setObjectName(QStringLiteral("removeBackground"));
    // Reads the present state from the model at the moment of the click and asks for the reverse.
    // The switch's own highlight may be older than the model.
    QObject::connect(background, &QAbstractButton::clicked, background, [&model] {
        if (const std::optional<JobItem> item = barPicture(model))
            PhotoEditing(model).setBackgroundRemoved(!PhotoEditing::isBackgroundRemoved(model, item->id));
    });
    row.addWidget(background);

    auto* laserReady = new PhotoToggle(QStringLiteral("Laser-ready"), QStringLiteral("wand.and.rays"),
                                       QStringLiteral("One-click cleanup: brighter shadows, less grain, full black-to-white range"),
                                       &row);
    laserReady->setObjectName(QStringLiteral("laserReady"));
    QObject::connect(laserReady, &QAbstractButton::clicked, laserReady, [&model] {
        if (const std::optional<JobItem> item = barPicture(model))
            PhotoEditing(model).setLaserReady(!PhotoEditing::isLaserReady(model, item->id));
    });
    row.addWidget(laserReady);

    auto* invert = new PhotoToggle(QStringLiteral("Invert"), QStringLiteral("circle.lefthalf.filled"),
                                   QStringLiteral("Burn the light parts instead (slate, black tiles, anodized aluminium)"),
                                   &row);
    invert->setObjectName(QStringLiteral("invert"));
    QObject::connect(invert, &QAbstractButton::clicked, invert, [&model] { flipInvert(model); });
    row.addWidget(invert);
    row.addWidget(new BarDivider(dividerHeight, &row));

    auto* adjust = new BarButton(QStringLiteral("Adjust"), QStringLiteral("slider.horizontal.3"),
                                 QStringLiteral("Brightness, contrast, gamma and sharpen"), &row);
    adjust->setObjectName(QStringLiteral("adjust"));
    row.addWidget(adjust);
    // Checked means the popup is open. Both ways of closing it, the button and a click elsewhere,
    // end in the same toggled(false).
    adjust->setCheckable(true);
    QObject::connect(adjust, &QAbstractButton::toggled, adjust, [adjust, &row, &model](bool adjusting) {
        auto* popup = adjust->findChild<AdjustPopup*>(QString(), Qt::FindDirectChildrenOnly);
        if (!adjusting) {
            // When hideEvent caused the unchecking, the popup is already hidden and must not be
            // hidden again.
            if (popup && popup->isVisible())
                popup->hide();
            return;
        }
        if (!popup)
            popup = new AdjustPopup(model, adjust);
        popup->adjustSize();
        // Chosen from the More menu, the popup opens below the More button.
        QWidget* anchor = adjust->isVisible() ? static_cast<QWidget*>(adjust) : row.moreButton();
        // A popup is a window of its own and is placed in screen coordinates, so the anchor's
        // bottom left corner is mapped to global first.
        popup->move(anchor->mapToGlobal(QPoint(0, anchor->height())));
        popup->show();
    });

    auto* style = new QToolButton(&row);
    style->setObjectName(QStringLiteral("style"));
    style->setAutoRaise(true);
    style->setPopupMode(QToolButton::InstantPopup);
    style->setToolButtonStyle(Qt::ToolButtonTextOnly);
    style->setFont(CanvasStyle::captionFont(style->font()));
    style->setToolTip(QStringLiteral("How the photo becomes dots: Stucki and Jarvis for most photos, Halftone for a "
                                     "newspaper look, Threshold for plain black and white"));
    auto* menu = new QMenu(style);
    menu->addSection(QStringLiteral("Style"));
    auto* group = new QActionGroup(menu);
    // Checking one style unchecks the one before it.
    group->setExclusive(true);
    for (const DitherMethod method : DitherMethods::allCases) {
        QAction* action = menu->addAction(DitherMethods::label(method));
        action->setCheckable(true);
        // Lets the refresh match actions by method instead of by their label.
        action->setData(int(method));
        group->addAction(action);
        // Listens to triggered, which a user's choice emits and setChecked does not. The refresh
        // can therefore move the check mark without writing a style back to the model.
        QObject::connect(action, &QAction::triggered, style,
                         [&model, method] { PhotoAdjustments(model).setSelectedPictureDither(method); });
    }
    style->setMenu(menu);
    row.addWidget(style);

    auto* preview = new QCheckBox(QStringLiteral("Preview"), &row);
    preview->setObjectName(QStringLiteral("preview"));
    preview->setToolTip(QStringLiteral("Show the photo as it will burn"));
    // Unlike triggered, toggled also fires on setChecked; the refresh blocks this box's signals
    // for that reason.
    QObject::connect(preview, &QCheckBox::toggled, preview, [&model](bool on) { model.setShowBurnPreview(on); });
    row.addWidget(preview);
    row.addWidget(new BarDivider(dividerHeight, &row));

    row.addButton(QStringLiteral("Trace"), QStringLiteral("lasso"),
                  QStringLiteral("Turn this picture into shapes you can cut and edit"), {},
                  [&model] { PictureTracing(model).traceSelectedPhoto(false); });

    // The design bar follows the document and the selection; the busy states and the preview
    // switch change without either.
    QObject::connect(&model, &AppModel::changed, &row, [&row, &model](AppModel::Field field) {
        using Field = AppModel::Field;
        if (field == Field::removingBackground || field == Field::enhancingPhoto || field == Field::showBurnPreview)
            row.refresh(model);
    });
    // Brings the controls in line with the model. It must also cope with no picture being
    // selected, and it must not set off the handlers that write to the model.
    row.onRefresh([background, laserReady, invert, style, group, preview](const AppModel& m) {
        const std::optional<JobItem> item = barPicture(m);
        // The null id only fills the gap when there is no picture; the `item &&` tests below keep
        // it from being looked up.
        const QUuid id = item ? item->id : QUuid();
        background->setState(item && PhotoEditing::isBackgroundRemoved(m, id), m.removingBackground());
        laserReady->setState(item && PhotoEditing::isLaserReady(m, id), m.enhancingPhoto());
        const std::optional<ImageAdjustments> adjustments = PhotoAdjustments::selectedAdjustments(m);
        invert->setState(adjustments && adjustments->invert, false);
        const std::optional<DitherMethod> method = PhotoAdjustments::selectedPictureDither(m);
        style->setText(QStringLiteral("Style: ") + (method ? DitherMethods::label(*method) : QString()));
        // Without a method the menu still marks Stucki, while the button reads "Style: " with no
        // name after it.
        const DitherMethod checked = method.value_or(DitherMethod::stucki);
        for (QAction* action : group->actions())
            action->setChecked(action->data().toInt() == int(checked));
        // Without this, setChecked would emit toggled and call setShowBurnPreview in the middle of
        // a refresh. The block lasts to the end of the handler.
        const QSignalBlocker quiet(preview);
        preview->setChecked(m.showBurnPreview());
    });
}

// The button and its divider share one condition, so that they stay together. As in build, the
// model must outlive the row.
void buildSelectionMask(BarRow& row, AppModel& model)
{
    auto offered = [](const AppModel& m) { return PhotoMask::offersMask(m); };
    auto* mask = new BarButton(
        QStringLiteral("Mask to shape"), QStringLiteral("circle.square"),
        QStringLiteral("Show the picture only inside the selected shape or text. The shape stays, to cut round it or delete."),
        &row);
    mask->setObjectName(QStringLiteral("maskToShape"));
    QObject::connect(mask, &QAbstractButton::clicked, mask, [&model] { PhotoMask(model).maskPictureToShape(); });
    row.addWidget(mask, offered);
    auto* divider = new BarDivider(dividerHeight, &row);
    row.addWidget(divider, offered);
}

// Finds both by object name, so the names set above must stay as they are. Null until Adjust is
// first opened, because the popup does not exist before that.
QFrame* adjustPopup(BarRow& row)
{
    auto* adjust = row.findChild<QAbstractButton*>(QStringLiteral("adjust"));
    return adjust ? adjust->findChild<QFrame*>(QStringLiteral("photoAdjustPopup")) : nullptr;
}

} // namespace PhotoBarTools

} // namespace kc
