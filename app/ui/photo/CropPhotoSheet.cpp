/*
 * Shows a picture item with a movable crop box and turns the chosen box into a crop of that item
 * in the model. One CropBox, owned by the view and held by reference in the picture area, carries
 * the state: drags, the shape picker and Reset change it, and painting, the size label and the
 * Crop button read it. A drag reaches the label through boxChanged and refresh. The design stays
 * untouched until commitCrop runs, so Cancel has nothing to undo. The dialog is driven by
 * croppingPhotoID: setting it raises the sheet, and lowering the sheet clears it.
 */
#include "app/ui/photo/CropPhotoSheet.h"

#include "LaserCore/imaging/GrayBitmap.h"
#include "app/model/core/AppModel.h"
#include "app/model/editing/Selection.h"
#include "app/model/editing/ShapeOperations.h"
#include "app/model/photo/PhotoEditing.h"
#include "app/ui/canvas/CanvasStyle.h"
#include "app/ui/shell/PresentationHost.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace kc {

namespace {

// Passed to the decoder for the on-screen picture. The crop box is kept in fractions of the
// picture, so changing this number does not move a crop.
constexpr int largestPictureSide = 1600;

// Gives a copy of the item being cropped, or nothing when no id is set or the id no longer names
// an item. The second case matters: a sheet whose item was deleted stops counting as raised.
std::optional<JobItem> croppedItem(const AppModel& model)
{
    const std::optional<QUuid> id = model.croppingPhotoID();
    if (!id)
        return std::nullopt;
    for (const JobItem& item : model.document().items)
        if (item.id == *id)
            return item;
    return std::nullopt;
}

void setSecondary(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, CanvasStyle::secondary(palette));
    widget->setPalette(palette);
}

} // namespace

// The item is copied but the crop box is held by reference, so the box must outlive any use of
// this widget.
CropArea::CropArea(const JobItem& item, CropBox& crop, QWidget* parent)
    : QWidget(parent)
    , item_(item)
    , crop_(crop)
    , display_(CropBox::displaySize(item.width, item.height))
{
    // An item without image content, or one whose data does not decode, leaves picture_ null;
    // paintEvent then fills the area with grey and the box still works.
    if (const auto* image = std::get_if<ImageContent>(&item.content)) {
        if (std::optional<QImage> decoded = GrayBitmap::decode(image->data, largestPictureSide))
            picture_ = std::move(*decoded);
    }
    // Rounded up so that a fractional size is not cut off, with room on each side for grips that
    // straddle the edge: a display width of 300.4 gives 301 + 16 = 317.
    setFixedSize(int(std::ceil(display_.width())) + 2 * margin, int(std::ceil(display_.height())) + 2 * margin);
    // Without tracking, Qt sends move events only while a button is down, and the hover cursor
    // would not change.
    setMouseTracking(true);
}

// Scales the box from fractions to widget coordinates. With a 400 × 300 display, a box at (0.25,
// 0.5) sized 0.5 × 0.25 starts at (108, 158) and measures 200 × 75.
QRectF CropArea::boxInPoints() const
{
    const Rect& box = crop_.box();
    return {margin + box.x * display_.width(), margin + box.y * display_.height(), box.width * display_.width(),
            box.height * display_.height()};
}

// Corners are offered for each shape, edges only when the ratio is free. Painting and hit testing
// both ask here, so a grip that is not drawn cannot be grabbed.
bool CropArea::gripShown(CropBox::Handle handle) const
{
    return handle != CropBox::Handle::move && (CropBox::isCorner(handle) || crop_.ratio() == CropBox::Ratio::free);
}

QPointF CropArea::gripCentre(CropBox::Handle handle) const
{
    const QRectF box = boxInPoints();
    const double x = CropBox::movesLeft(handle) ? box.left() : CropBox::movesRight(handle) ? box.right() : box.center().x();
    const double y = CropBox::movesTop(handle) ? box.top() : CropBox::movesBottom(handle) ? box.bottom() : box.center().y();
    return {x, y};
}

std::optional<CropBox::Handle> CropArea::handleAt(QPointF point) const
{
    // Walked backwards because paintEvent draws forwards: where the grips of a small box overlap,
    // the one on top takes the press.
    for (auto it = CropBox::handles.rbegin(); it != CropBox::handles.rend(); ++it) {
        if (!gripShown(*it))
            continue;
        const QPointF centre = gripCentre(*it);
        const QRectF grip(centre.x() - gripSide / 2, centre.y() - gripSide / 2, gripSide, gripSide);
        if (grip.contains(point))
            return *it;
    }
    // Tested after the grips, since the inner part of each grip also lies inside the box and would
    // otherwise start a move instead of a resize.
    if (boxInPoints().contains(point))
        return CropBox::Handle::move;
    return std::nullopt;
}

void CropArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF whole(margin, margin, display_.width(), display_.height());
    if (picture_.isNull()) {
        painter.fillRect(whole, QColor(128, 128, 128, 77));
    } else {
        // Mirrors about the centre so the picture stays in the same rectangle: with edges at 8 and
        // 408, a point at 8 lands on 408. Restoring afterwards keeps the mirroring off the shade,
        // box and grips.
        painter.save();
        painter.translate(whole.center());
        painter.scale(item_.flipX ? -1 : 1, item_.flipY ? -1 : 1);
        painter.translate(-whole.center());
        painter.drawImage(whole, picture_);
        painter.restore();
    }
    const QRectF box = boxInPoints();
    QPainterPath shade;
    // With the odd-even rule, points inside both rectangles are left unfilled, so the shade covers
    // what is cut away and leaves the box clear.
    shade.setFillRule(Qt::OddEvenFill);
    shade.addRect(whole);
    shade.addRect(box);
    painter.fillPath(shade, QColor(0, 0, 0, 153));

    painter.setPen(QPen(QColor(255, 255, 255, 115), 0.5));
    for (int third = 1; third <= 2; ++third) {
        const double x = box.left() + box.width() * third / 3;
        const double y = box.top() + box.height() * third / 3;
        painter.drawLine(QPointF(x, box.top()), QPointF(x, box.bottom()));
        painter.drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
    }
    painter.setPen(QPen(Qt::white, 1.5));
    painter.setBrush(Qt::NoBrush);
    // Inset by half the 1.5 pen width, which keeps the line within the box.
    painter.drawRect(box.adjusted(0.75, 0.75, -0.75, -0.75));

    painter.setPen(QPen(QColor(0, 0, 0, 128), 0.5));
    painter.setBrush(Qt::white);
    for (const CropBox::Handle handle : CropBox::handles) {
        if (!gripShown(handle))
            continue;
        const QPointF centre = gripCentre(handle);
        painter.drawRect(QRectF(centre.x() - gripSide / 2, centre.y() - gripSide / 2, gripSide, gripSide));
    }
}

void CropArea::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A press outside the box stores no handle, so the moves that follow are treated as hovering.
    dragged_ = handleAt(event->position());
    pressedAt_ = event->position();
}

void CropArea::mouseMoveEvent(QMouseEvent* event)
{
    if (dragged_ && (event->buttons() & Qt::LeftButton)) {
        // Measured from the press, not from the previous move: pressing at x = 100 and moving to
        // 110, then 125, passes 10, then 25.
        const QPointF moved = event->position() - pressedAt_;
        crop_.dragBox(*dragged_, moved.x(), moved.y(), display_);
        update();
        emit boxChanged();
        return;
    }
    const std::optional<CropBox::Handle> over = handleAt(event->position());
    if (over == CropBox::Handle::move)
        setCursor(Qt::OpenHandCursor);
    else
        unsetCursor();
}

void CropArea::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !dragged_)
        return;
    dragged_.reset();
    crop_.endDrag();
    emit boxChanged();
}

CropPhotoView::CropPhotoView(AppModel& model, const JobItem& item, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , item_(item)
    , dismiss_(std::move(dismiss))
    , crop_(item.width, item.height)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto* title = new QLabel(QStringLiteral("Crop “") + item.name + QStringLiteral("”"), this);
    QFont headline = title->font();
    headline.setBold(true);
    headline.setPointSizeF(headline.pointSizeF() * 1.1);
    title->setFont(headline);
    column->addWidget(title);

    // The area receives a reference to crop_, which the initialiser list has already built.
    area_ = new CropArea(item_, crop_, this);
    column->addWidget(area_, 0, Qt::AlignLeft);

    auto* shapeRow = new QHBoxLayout;
    auto* shapeLabel = new QLabel(QStringLiteral("Shape"), this);
    shape_ = new QComboBox(this);
    // Entries follow the order of CropBox::ratios, because the handler below uses the picker's
    // index to look up the ratio.
    for (const CropBox::Ratio ratio : CropBox::ratios)
        shape_->addItem(CropBox::label(ratio));
    shape_->setFixedWidth(170 - shapeLabel->sizeHint().width() - 6);
    kept_ = new QLabel(this);
    kept_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setSecondary(kept_);
    shapeRow->addWidget(shapeLabel);
    shapeRow->addWidget(shape_);
    shapeRow->addStretch(1);
    shapeRow->addWidget(kept_);
    column->addLayout(shapeRow);

    note_ = new QLabel(turnedNote, this);
    note_->setFont(CanvasStyle::captionFont(note_->font()));
    setSecondary(note_);
    // Whole turns count as upright: 720 leaves 0 and hides the note, while 90 or -90 shows it.
    note_->setVisible(std::fmod(item.rotation, 360.0) != 0);
    column->addWidget(note_);

    auto* buttons = new QHBoxLayout;
    reset_ = new QPushButton(QStringLiteral("Reset"), this);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cropButton_ = new QPushButton(QStringLiteral("Crop"), this);
    cropButton_->setDefault(true);
    // A focused auto-default button in a dialog takes over the Return key; switching that off here
    // leaves Return with Crop.
    reset_->setAutoDefault(false);
    cancel_->setAutoDefault(false);
    buttons->addWidget(reset_);
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(cropButton_);
    column->addLayout(buttons);

    connect(area_, &CropArea::boxChanged, this, [this] { refresh(); });
    connect(shape_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0 || index >= int(CropBox::ratios.size()))
            return;
        crop_.setRatio(CropBox::ratios[std::size_t(index)]);
        area_->update();
        refresh();
    });
    connect(reset_, &QPushButton::clicked, this, [this] {
        crop_.reset();
        // Blocked so that showing the first entry does not run the handler above and call setRatio
        // on the box just reset. The redraw and refresh are therefore called by hand.
        const QSignalBlocker quiet(shape_);
        shape_->setCurrentIndex(0);
        area_->update();
        refresh();
    });
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (dismiss_)
            dismiss_();
    });
    connect(cropButton_, &QPushButton::clicked, this, [this] { commitCrop(); });
    refresh();
}

void CropPhotoView::refresh()
{
    const QSizeF kept = crop_.keptSize();
    kept_->setText(QStringLiteral("Keeps ") + formatMillimetres(kept.width()) + QStringLiteral(" × ") +
                   formatMillimetres(kept.height()));
    cropButton_->setEnabled(!crop_.isWhole());
}

// Public, so it checks for a whole box itself instead of relying on the disabled button. The box
// was drawn over the mirrored picture, which is why the flips go into cropRect. Selecting must
// come before cropping, as the crop acts on the selected photo.
void CropPhotoView::commitCrop()
{
    if (crop_.isWhole())
        return;
    const Rect rect = crop_.cropRect(item_.flipX, item_.flipY);
    Selection(model_).selectItems({item_.id}, item_.id);
    PhotoEditing(model_).cropSelectedPhoto(rect.x, rect.y, rect.width, rect.height);
    if (dismiss_)
        dismiss_();
}

namespace CropPhotoSheet {

QDialog* make(AppModel& model, const JobItem& item, QWidget* window)
{
    auto* dialog = new QDialog(window);
    dialog->setWindowTitle(QStringLiteral("Crop"));
    dialog->setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    // Crop and Cancel both close through reject, so the dialog's result does not tell whether a
    // crop was made.
    auto* view = new CropPhotoView(model, item, [dialog] { dialog->reject(); }, dialog);
    view->setObjectName(QStringLiteral("cropPhotoView"));
    layout->addWidget(view);
    return dialog;
}

void addTo(PresentationHost& host, AppModel& model)
{
    PresentationHost::Presentation sheet;
    sheet.reads = {AppModel::Field::croppingPhotoID, AppModel::Field::document};
    sheet.raised = [](const AppModel& m) { return croppedItem(m).has_value(); };
    // Looks the item up afresh when the dialog is built, falling back to an empty item if it has
    // gone since. The model is captured by reference and must outlive these callbacks.
    sheet.make = [&model](QWidget* window) -> QDialog* {
        const std::optional<JobItem> item = croppedItem(model);
        return make(model, item.value_or(JobItem()), window);
    };
    // Nothing to update: the view works on the copy of the item it was opened with, so a change in
    // the document does not disturb a box being drawn.
    sheet.update = [](QDialog*) {};
    sheet.lower = [&model] { model.setCroppingPhotoID(std::nullopt); };
    host.add(std::move(sheet));
}

} // namespace CropPhotoSheet

} // namespace kc
