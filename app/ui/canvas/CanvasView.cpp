/*
 * Ties the canvas widget to the model and the window. A changed model field reaches modelChanged,
 * which marks stale the cached pictures drawn from that field and schedules a repaint; the
 * pictures are renewed when next painted. The three field functions at the top decide which
 * pictures a field touches. Zoom and pan need no stale mark, because each picture also compares
 * the mapping it was drawn with. Showing the view installs its key filter and hiding it removes
 * the filter, so keys are taken only while the canvas is on screen.
 */
#include "app/ui/canvas/CanvasView.h"

#include "app/model/editing/PenDrawing.h"
#include "app/model/editing/PointEditing.h"
#include "app/ui/canvas/CanvasKeyFilter.h"
#include "app/ui/canvas/ZoomBar.h"
#include "app/ui/editing/SelectionShortcutFilter.h"

#include <QKeyEvent>
#include <QTimer>

namespace kc {

namespace {

using Field = AppModel::Field;

// The fields the bed is drawn from.
bool bedLayerReads(Field field)
{
    switch (field) {
    case Field::profile:
    case Field::material:
    case Field::myMaterials:
    case Field::laserWatts:
    case Field::rotaryOn:
    case Field::rotaryDiameter:
    case Field::rotaryLength:
        return true;
    // A field the bed's drawing starts to read has to be listed above, or its change leaves the
    // old picture on screen.
    default:
        return false;
    }
}

// The fields the design over the bed is drawn from (the bed's among them).
bool designLayerReads(Field field)
{
    switch (field) {
    case Field::document:
    case Field::sheetFilter:
    case Field::showBurnPreview:
    case Field::burnPreviews:
        return true;
    default:
        // The design picture contains the bed, so a change of the profile makes both pictures
        // stale.
        return bedLayerReads(field);
    }
}

// The fields of what is drawn over the design.
bool overlayReads(Field field)
{
    switch (field) {
    case Field::penPoints:
    case Field::penSmooth:
    case Field::connectionState:
    case Field::status:
    case Field::rotaryParkedAt:
    case Field::selection:
    case Field::extraSelection:
    case Field::editingPointsID:
    case Field::selectedNodes:
    case Field::selectedSegment:
        return true;
    // The fields above call for a repaint but leave the bed and design pictures valid.
    default:
        return false;
    }
}

} // namespace

CanvasView::CanvasView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , drags_(model)
{
    setObjectName(QStringLiteral("canvas"));
    // Without tracking, Qt reports moves only while a button is down, and the pen's hover would
    // not follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    // Qt no longer clears the background first, so painting has to cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    zoomBar_ = new ZoomBar(*this, model.defaults());
    keyFilter_ = new CanvasKeyFilter(*this);
    connect(&model_, &AppModel::changed, this, &CanvasView::modelChanged);
    connect(&pictures_, &PictureCache::pictureReady, this, [this] {
        // A finished picture changes neither a model field nor the mapping, so nothing else would
        // have the design layer drawn again.
        layer_.stale = true;
        update();
    });
    connect(&renders_, &OutlineRenders::renderReady, this, [this] {
        layer_.stale = true;
        update();
    });
}

CanvasView::~CanvasView()
{
    // A view that was hidden first has already removed the filter, so remove() must bear a second
    // call.
    keyFilter_->remove();
}

BedMapping CanvasView::mapping() const
{
    return zoomPan_.mapping(size(), model_.profile().workWidth, model_.profile().workHeight);
}

void CanvasView::setZoom(double requested)
{
    zoomPan_.setZoom(requested);
    zoomChanged();
}

void CanvasView::setPan(QPointF requested)
{
    zoomPan_.setPan(requested);
    update();
}

void CanvasView::setBurnPreviews(BurnPreviews previews)
{
    burnPreviews_ = std::move(previews);
    layer_.stale = true;
    update();
}

void CanvasView::zoomChanged()
{
    zoomBar_->refresh();
    placeZoomBar();
    update();
}

void CanvasView::modelChanged(AppModel::Field field)
{
    if (field == Field::document)
        outlines_.designChanged();
    // Once the drawing has ended, the last hover point would otherwise stay until the pointer
    // moves.
    if (field == Field::penPoints && !penDrawing())
        penHover_.reset();
    if (field == Field::editingPointsID && model_.editingPointsID())
        focusForPointEditing();
    if (bedLayerReads(field))
        bedLayer_.stale = true;
    if (designLayerReads(field))
        layer_.stale = true;
    if (field == Field::document || field == Field::selection || field == Field::extraSelection)
        selectedFrames_.stale = true;
    if (designLayerReads(field) || overlayReads(field))
        update();
}

bool CanvasView::takesKey(int key) const
{
    // Point editing takes its own keys while an item is edited.
    if (model_.editingPointsID() || !penDrawing())
        return false;
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}

bool CanvasView::handleKey(int key)
{
    if (!takesKey(key))
        return false;
    if (key == Qt::Key_Escape)
        PenDrawing(model_).endPenDrawing();
    else
        PenDrawing(model_).finishPen(false);
    return true;
}

bool CanvasView::pointEditingTakesKeys() const
{
    return model_.editingPointsID().has_value();
}

bool CanvasView::handlePointKey(const PointKey& key)
{
    if (!pointEditingTakesKeys())
        return false;
    // The radius is in view points and is converted at the current scale: at 2 points per
    // millimetre, 8 points become 4 mm.
    return PointEditing(model_).handlePointKey(key, mapping().millimetres(PointEditOverlay::hitRadius));
}

std::optional<PointEditOverlay> CanvasView::pointOverlay()
{
    if (penDrawing())
        return std::nullopt;
    const JobItem* item = PointEditing::pointEditItem(model_);
    if (!item)
        return std::nullopt;
    // Each call makes a new overlay, so what a drag must keep between events lives in the view's
    // pointDrag_ and pointBox_, handed in here.
    return PointEditOverlay(model_, *item, mapping(), gridSnap().function(), pointDrag_, pointBox_);
}

void CanvasView::focusForPointEditing()
{
    // After the event that started point editing: a text field that had the keys gives them up,
    // so that they reach point editing.
    QTimer::singleShot(0, this, [this] {
        // Checked again because the view may have been hidden or the editing ended before the
        // timer fires.
        if (isVisible() && model_.editingPointsID())
            setFocus(Qt::OtherFocusReason);
    });
}

void CanvasView::placeZoomBar()
{
    constexpr int edge = 8;
    zoomBar_->adjustSize();
    // Counted from the bar's adjusted size: a 200 by 28 bar in an 800 by 600 view lands at (592,
    // 564).
    zoomBar_->move(width() - zoomBar_->width() - edge, height() - zoomBar_->height() - edge);
    zoomBar_->raise();
}

void CanvasView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    zoomPan_.layout(size(), model_.profile().workWidth, model_.profile().workHeight);
    placeZoomBar();
}

void CanvasView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    zoomBar_->refresh();
    placeZoomBar();
    installKeyFilter();
}

void CanvasView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    keyFilter_->remove();
}

void CanvasView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    const QEvent::Type type = event->type();
    if (type == QEvent::PaletteChange || type == QEvent::FontChange || type == QEvent::StyleChange) {
        // Palette, font and style are not part of what Picture::current compares, so every picture
        // has to be marked by hand.
        bedLayer_.stale = true;
        layer_.stale = true;
        selectedFrames_.stale = true;
        texts_.clear();
        update();
    }
}

void CanvasView::installKeyFilter()
{
    // The selection keys' filter must be in place first: the filter installed last sees a key
    // first, and keys the canvas takes must reach it before they select every item.
    SelectionShortcutFilter::install(model_, *window());
    keyFilter_->install();
}

} // namespace kc
