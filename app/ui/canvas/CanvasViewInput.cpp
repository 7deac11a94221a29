// The pointer on the canvas: one press–move–release dispatcher for every element, hover for the
// pen, the wheel and the middle button for zoom and pan, a pinch of the touchpad, help texts.
#include "app/model/canvas/CanvasHits.h"
#include "app/model/canvas/CanvasSettings.h"
#include "app/model/editing/PenDrawing.h"
#include "app/model/editing/PointEditing.h"
#include "app/model/editing/Selection.h"
#include "app/model/editing/TextItems.h"
#include "app/ui/canvas/CanvasView.h"

#include <QGuiApplication>
#include <QHelpEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QToolTip>
#include <QWheelEvent>

namespace kc {

namespace {

// Points the pointer must travel before a drag starts.
constexpr double surfaceDragDistance = 3;
// For the knob, the handles and the selection frame: a press that wanders 9 points before its
// release is still a click there, while on the bed 3 points already start a drag.
constexpr double overlayDragDistance = 10;
// The pen closes its shape when a click lands this close to the first point.
constexpr double penClosingDistance = 8;
// A double click this close to an item's bounds starts editing its points (mm, not points).
constexpr double pointEditingReach = 2;

// Back and Forward are the first two extra buttons, so the range from ExtraButton3 covers the
// rest. Press and release both ask this function; if they disagreed, a pan could begin and not
// end.
bool isPanButton(Qt::MouseButton button)
{
    return button == Qt::MiddleButton || button == Qt::BackButton || button == Qt::ForwardButton
        || (button >= Qt::ExtraButton3 && button <= Qt::MaxMouseButton);
}

} // namespace

bool CanvasView::held(Qt::KeyboardModifier modifier)
{
    // The modifiers at this moment, not those of the event being handled.
    return QGuiApplication::queryKeyboardModifiers().testFlag(modifier);
}

GridSnap CanvasView::gridSnap() const
{
    const Defaults& defaults = model_.defaults();
    // The Alt key is read at each call, so pressing or releasing it in mid-drag counts from the
    // next move.
    return GridSnap{CanvasSettings::snap(defaults), CanvasSettings::snapStep(defaults), held(Qt::AltModifier)};
}

std::optional<SelectionFrame> CanvasView::selectionFrame() const
{
    // With no frame while the pen draws, a press over selected items falls through to the bed and
    // can add a point.
    if (penDrawing())
        return std::nullopt;
    return SelectionFrame::of(model_);
}

double CanvasView::minimumDistance(Element element)
{
    switch (element) {
    case Element::horizontalThumb:
    case Element::verticalThumb:
    case Element::points:
        // No travel is below zero, so the first move after a press on a thumb already drags it.
        return 0;
    case Element::surface:
        return surfaceDragDistance;
    default:
        return overlayDragDistance;
    }
}

// Tests the elements from the topmost down and returns at the first hit. helpAt calls it too, for
// mere tooltips, so it must not change any state.
CanvasView::Press CanvasView::pressAt(QPointF point, int clicks) const
{
    Press press;
    press.start = point;
    press.clicks = clicks;
    // At the smallest zoom the thumbs are not tested, and a press in their place goes to whatever
    // lies below.
    if (zoomPan_.zoom() > ZoomPan::minZoom) {
        const ZoomPan::Thumbs thumbs = zoomPan_.thumbs();
        if (thumbs.horizontal.contains(point)) {
            press.element = Element::horizontalThumb;
            return press;
        }
        if (thumbs.vertical.contains(point)) {
            press.element = Element::verticalThumb;
            return press;
        }
    }
    // While an item's points are edited, the overlay over the whole bed takes every press.
    if (!penDrawing() && PointEditing::pointEditItem(model_)) {
        // Returned before the frame is looked up, so handles and knobs take no press during point
        // editing; the scroll-bar thumbs, tested above, still do.
        press.element = Element::points;
        return press;
    }
    // The press keeps its own copy of the frame. Turning and resizing are then reckoned from the
    // frame as it was at the press, not from one that changes under the drag.
    press.frame = selectionFrame();
    if (press.frame) {
        const BedMapping map = mapping();
        const std::vector<SelectionFrame::Handle> handles = press.frame->handles(map);
        // Later handles lie over earlier ones, and every knob over every handle.
        for (auto handle = handles.rbegin(); handle != handles.rend(); ++handle) {
            if (SelectionFrame::knobHit(*handle, point)) {
                press.element = Element::knob;
                press.handle = handle->handle;
                return press;
            }
        }
        for (auto handle = handles.rbegin(); handle != handles.rend(); ++handle) {
            if (press.frame->handleHit(*handle, point)) {
                press.element = Element::handle;
                press.handle = handle->handle;
                return press;
            }
        }
        if (press.frame->contains(map, point)) {
            press.element = Element::frame;
            return press;
        }
    }
    press.element = Element::surface;
    return press;
}

void CanvasView::beginPress(QMouseEvent* event, int clicks)
{
    if (isPanButton(event->button())) {
        // press_ is left alone. Moves go to the pan first, so a left-button drag under way waits
        // until the pan button is released.
        panDragAt_ = event->position();
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    press_ = pressAt(event->position(), clicks);
    // pressAt leaves this unset. A thumb drag adds its whole travel to this starting pan, so
    // errors do not build up from move to move.
    press_->barStart = zoomPan_.pan();
    event->accept();
    if (press_->element == Element::points) {
        // The press itself is the first change of the overlay's drag.
        press_->dragging = true;
        // The overlay's drag state must be fresh before the first dragChanged, which is sent at
        // once with the press point as both start and location.
        pointDrag_ = PointDrag{};
        if (std::optional<PointEditOverlay> overlay = pointOverlay())
            overlay->dragChanged(press_->start, press_->start, QGuiApplication::queryKeyboardModifiers(), clicks > 1);
        update();
    }
}

void CanvasView::mousePressEvent(QMouseEvent* event)
{
    beginPress(event, 1);
}

void CanvasView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The first click of the pair has already acted as a single click.
    beginPress(event, 2);
}

void CanvasView::mouseMoveEvent(QMouseEvent* event)
{
    if (panDragAt_) {
        // The pan goes step by step from the last point, unlike the other drags, which measure
        // from the press.
        const QPointF delta = event->position() - *panDragAt_;
        panDragAt_ = event->position();
        zoomPan_.panBy(delta);
        update();
        return;
    }
    if (!press_) {
        hover(event->position());
        return;
    }
    if (!press_->dragging) {
        // A move of (2, 2) on the bed is 2.83 points long and still a click; (3, 0) starts a drag.
        // The travel up to there is not lost, since dragChanged measures from the press point.
        if (QLineF(press_->start, event->position()).length() < minimumDistance(press_->element))
            return;
        // Stays set until the release, so moving back to the start does not turn the drag into a
        // click.
        press_->dragging = true;
    }
    dragChanged(event->position());
}

void CanvasView::mouseReleaseEvent(QMouseEvent* event)
{
    if (isPanButton(event->button())) {
        // The release of any pan button ends the pan, even when another one is still held.
        panDragAt_.reset();
        return;
    }
    if (event->button() != Qt::LeftButton || !press_)
        return;
    // Emptied before anything is acted on, so a click is handled with no press under way.
    const Press ended = *std::exchange(press_, std::nullopt);
    if (ended.element == Element::points) {
        pointsReleased(event->position());
        hover(event->position());
        return;
    }
    if (ended.dragging) {
        press_ = ended; // dragEnded reads what the drag was
        dragEnded();
        press_.reset();
    } else {
        clicked(ended, event->position());
    }
    // Moves during the press went to the drag, so the hover point has to catch up with where the
    // pointer is now.
    hover(event->position());
}

void CanvasView::dragChanged(QPointF location)
{
    // The whole travel since the press, not the step since the last move.
    const QPointF translation = location - press_->start;
    const BedMapping map = mapping();
    switch (press_->element) {
    case Element::horizontalThumb:
    case Element::verticalThumb:
        zoomPan_.dragThumb(press_->barStart, translation, press_->element == Element::horizontalThumb);
        update();
        return;
    case Element::points:
        // The overlay is gone when editing ended in mid-drag; the moves that follow then do
        // nothing.
        if (std::optional<PointEditOverlay> overlay = pointOverlay()) {
            overlay->dragChanged(press_->start, location, QGuiApplication::queryKeyboardModifiers(), false);
            update();
        }
        return;
    case Element::knob: {
        // The frame is set for knob, handle and frame presses, because pressAt looks for these
        // elements only after finding one.
        const double degrees = drags_.turnSelection(press_->start, location, press_->frame->frame, map, held(Qt::ShiftModifier));
        rotateLabel_ = RotateLabel{degrees, location};
        // The label is the view's own state, which no model change announces, so the repaint is
        // asked for here.
        update();
        return;
    }
    case Element::handle:
        drags_.resizeSelection(press_->handle, press_->start, location, press_->frame->frame, press_->frame->rotation,
                               map, gridSnap(), CanvasSettings::keepProportions(model_.defaults()));
        return;
    case Element::frame:
        if (press_->frame->multiple) {
            // Begun at the first move that counts as a drag, so a mere click on the frame begins
            // no move.
            if (!drags_.isMoving())
                drags_.beginMove();
            drags_.dragSelection(translation, map, gridSnap());
        } else if (const std::optional<JobItem> item = Selection::selectedItem(model_)) {
            drags_.dragItem(*item, translation, map.scale, gridSnap());
        }
        return;
    case Element::surface:
        surfaceDragChanged(location);
        return;
    }
}

void CanvasView::surfaceDragChanged(QPointF location)
{
    // While the pen draws, the bed takes clicks only.
    if (penDrawing())
        return;
    const BedMapping map = mapping();
    // The first move decides between moving items and drawing a marquee, and the choice holds for
    // the rest of the drag. The hit test uses the press point, as the pointer may have left the
    // item by now.
    if (!press_->surfaceDrag) {
        const Point2 start = map.bedPoint(press_->start);
        const double tolerance = map.millimetres(CanvasHits::clickTolerance);
        if (const std::optional<QUuid> hit = CanvasHits::itemAt(model_.document().items, start, tolerance)) {
            // An item outside the selection is selected first, so that the drag moves it. One
            // already selected is left alone, or the drag would lose the other selected items.
            if (!Selection::selectedIDs(model_).contains(*hit))
                Selection(model_).selectByClick(hit, held(Qt::ShiftModifier));
            drags_.beginMove();
            press_->surfaceDrag = SurfaceDrag::move;
        } else {
            press_->surfaceDrag = SurfaceDrag::select;
        }
    }
    if (*press_->surfaceDrag == SurfaceDrag::move) {
        drags_.dragSelection(location - press_->start, map, gridSnap());
    } else {
        // Normalized so that a drag up and to the left works too: from (100, 100) to (40, 70)
        // gives a 60 by 30 rectangle at (40, 70).
        marquee_ = QRectF(press_->start, location).normalized();
        update();
    }
}

void CanvasView::pointsReleased(QPointF location)
{
    // Must come before the reset below, since the overlay works with the drag state handed to it.
    if (std::optional<PointEditOverlay> overlay = pointOverlay())
        overlay->finishDrag(location, held(Qt::ShiftModifier));
    // Editing may have ended during the drag; what the drag held goes either way.
    pointDrag_ = PointDrag{};
    pointBox_.reset();
    update();
}

void CanvasView::dragEnded()
{
    // Shift counts as it is at the release. A drag while the pen draws has no surfaceDrag, so it
    // selects nothing.
    if (press_->element == Element::surface && press_->surfaceDrag == SurfaceDrag::select && marquee_)
        Selection(model_).selectInRect(held(Qt::ShiftModifier), mapping().bedRect(*marquee_));
    // Called after thumb and marquee drags as well, so end() must accept that no item was being
    // moved.
    drags_.end();
    marquee_.reset();
    rotateLabel_.reset();
    update();
}

void CanvasView::clicked(const Press& press, QPointF location)
{
    switch (press.element) {
    case Element::surface:
        surfaceClicked(location, press.clicks);
        return;
    case Element::frame:
        if (press.frame->multiple) {
            // Inside the frame of several items a click picks by the items' exact bounds.
            const std::optional<QUuid> hit = CanvasHits::itemAt(model_.document().items, mapping().bedPoint(location), 0);
            Selection(model_).selectByClick(hit, held(Qt::ShiftModifier) || held(Qt::ControlModifier));
            return;
        }
        if (press.clicks > 1) {
            // A double click edits the framed item's points; where that item cannot be edited
            // (a picture over a shape), the bed's own rule looks for one below.
            const std::optional<JobItem> item = Selection::selectedItem(model_);
            if (item && TextItems::canEditPoints(*item))
                PointEditing(model_).beginPointEditing();
            else
                surfaceClicked(location, press.clicks);
        }
        // A single click inside the one selected item's frame leaves the selection as it is.
        return;
    // A click on a thumb, a handle or a knob does nothing; they only answer to drags.
    default:
        return;
    }
}

// The pen comes first, then a double click that can start point editing, then plain selection. A
// double click that finds no editable item therefore selects like a single one.
void CanvasView::surfaceClicked(QPointF location, int clicks)
{
    const BedMapping map = mapping();
    const Point2 point = map.bedPoint(location);
    if (penDrawing()) {
        // The first click of the pair has already added its point, so the second only finishes the
        // line.
        if (clicks > 1) {
            PenDrawing(model_).finishPen(false);
            return;
        }
        const GridSnap snap = gridSnap();
        // The point is snapped in bed millimetres, and the closing distance is converted to match:
        // at 4 points per millimetre, 8 points are 2 mm.
        PenDrawing(model_).addPenPoint(Point2(snap(point.x), snap(point.y)), map.millimetres(penClosingDistance));
        return;
    }
    if (clicks > 1) {
        if (const std::optional<QUuid> editable =
                PointEditing::editableItemAt(model_.document().items, point, pointEditingReach)) {
            // beginPointEditing is given no item, so the one that was hit has to be selected
            // first.
            model_.setSelection(editable);
            PointEditing(model_).beginPointEditing();
            return;
        }
    }
    const std::optional<QUuid> hit =
        CanvasHits::itemAt(model_.document().items, point, map.millimetres(CanvasHits::clickTolerance));
    Selection(model_).selectByClick(hit, held(Qt::ShiftModifier) || held(Qt::ControlModifier));
}

void CanvasView::hover(QPointF location)
{
    // Over the overlay the pointer only moves the model's unobserved hover point: nothing repaints.
    if (std::optional<PointEditOverlay> overlay = pointOverlay())
        overlay->hover(location);
    std::optional<Point2> next;
    if (penDrawing())
        next = mapping().bedPoint(location);
    // Without the pen both are usually empty, so ordinary moves over the bed cost no repaint.
    if (next == penHover_)
        return;
    penHover_ = next;
    update();
}

void CanvasView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // No more moves arrive once the pointer is outside, so both hover points have to be cleared
    // here.
    if (model_.editHover())
        model_.setEditHover(std::nullopt);
    if (penHover_) {
        penHover_.reset();
        update();
    }
}

void CanvasView::wheelEvent(QWheelEvent* event)
{
    // Touchpads that report pixels are taken as they are; otherwise the angle is turned into wheel
    // notches of 120 units, so 240 becomes 2.
    const bool precise = !event->pixelDelta().isNull();
    const QPointF delta = precise ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta()) / 120.0;
    if (!zoomPan_.scroll(delta, precise, event->modifiers().testFlag(Qt::ControlModifier))) {
        // A scroll that ZoomPan does not use is left for the parent widget.
        event->ignore();
        return;
    }
    event->accept();
    zoomChanged();
}

std::optional<QString> CanvasView::helpAt(QPointF point) const
{
    // Asking pressAt keeps the tip in step with what a press there would take hold of; during
    // point editing or pen drawing there is none.
    const Press press = pressAt(point, 1);
    if (press.element == Element::knob)
        return QStringLiteral("Drag to rotate. Hold Shift for 15° steps.");
    if (press.element == Element::handle)
        return BoxHandles::isCorner(press.handle) ? QStringLiteral("Drag to resize")
                                                  : QStringLiteral("Drag to stretch this side");
    return std::nullopt;
}

bool CanvasView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const std::optional<QString> text = helpAt(help->pos()))
            QToolTip::showText(help->globalPos(), *text, this);
        else
            QToolTip::hideText();
        // Taken even without a text, after hiding a tip left over from another handle.
        return true;
    }
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        switch (gesture->gestureType()) {
        case Qt::BeginNativeGesture:
            pinchMagnification_ = 1;
            break;
        case Qt::ZoomNativeGesture:
            // Each event brings only its own change, while pinchChanged is given the total since
            // the pinch began: two steps of 0.1 make 1.21. Hence the reset to 1 at the beginning.
            pinchMagnification_ *= 1 + gesture->value();
            zoomPan_.pinchChanged(pinchMagnification_);
            zoomChanged();
            break;
        case Qt::EndNativeGesture:
            zoomPan_.pinchEnded();
            break;
        default:
            break;
        }
        return true;
    }
    // QWidget's own event() passes mouse, wheel, resize and other events to their handlers, so
    // everything not taken above has to go through it.
    return QWidget::event(event);
}

} // namespace kc
