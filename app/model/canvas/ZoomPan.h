#pragma once

#include "app/model/canvas/BedMapping.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace kc {

// How the canvas shows the bed: the zoom over the fitted size and the pan of the bed from its
// centred place, with the rules every control follows (zoom limits, the pan limit, the wheel,
// the pinch and the scroll bars). Lives as long as the canvas and is never saved.
class ZoomPan {
public:
    static constexpr double minZoom = 1;
    static constexpr double maxZoom = 8;
    static constexpr double margin = 28;        // points free around the bed at zoom 1
    static constexpr double zoomStep = 1.5;     // the zoom bar's buttons
    // A fit scale no smaller than this (points per mm), so that a canvas smaller than its
    // margins or a work area of no size still gives finite conversions.
    static constexpr double fitScaleFloor = 0.01;
    // Wheels that scroll by lines move 12 points per line; trackpads give points.
    static constexpr double lineScrollFactor = 12;
    static constexpr double thumbThickness = 6;
    static constexpr double thumbInset = 8;
    static constexpr double shortestThumb = 30;

    // The scroll bars' thumbs in canvas points, and the lengths they travel along.
    struct Thumbs {
        QRectF horizontal;
        QRectF vertical;
        double trackX = 1;
        double trackY = 1;
    };

    double zoom() const { return zoom_; }
    QPointF pan() const { return pan_; }
    QSizeF canvasSize() const { return canvasSize_; }
    // The mapping's scale at the latest layout.
    double lastScale() const { return lastScale_; }

    // The smaller of the two ways the bed fits into the content with its margin; never below the
    // floor.
    static double fitScale(QSizeF content, double workWidth, double workHeight);

    // The mapping for content of this size; the bed is centred, then moved by the pan. Records
    // the size and the scale for the pan limit and the scroll bars.
    BedMapping layout(QSizeF content, double workWidth, double workHeight);
    BedMapping mapping(QSizeF content, double workWidth, double workHeight) const;

    // The zoom clamped to 1 … 8; at exactly 1 the bed is centred again. The pan is left alone
    // otherwise, even beyond the new limit, until it next changes.
    void setZoom(double requested);
    void zoomIn() { setZoom(zoom_ * zoomStep); }
    void zoomOut() { setZoom(zoom_ / zoomStep); }
    // The zoom bar's percentage: the whole number of per cent, the fraction dropped.
    int zoomPercent() const;

    // A pinch of the touchpad: `magnification` since the gesture began.
    void pinchChanged(double magnification);
    void pinchEnded() { pinchBase_ = zoom_; }

    // The largest pan per axis: half the canvas times the zoom (at least 1.2).
    QSizeF panLimit() const;
    // Every pan change goes through here, clamped to the limit.
    void setPan(QPointF requested);
    void panBy(QPointF delta) { setPan(pan_ + delta); }

    // A wheel or trackpad scroll of `delta` (lines, or points when `precise`); with Ctrl it zooms
    // (turned away from the user zooms in), otherwise it pans while zoomed in. False when it did
    // neither, so that the event goes on to the views below.
    bool scroll(QPointF delta, bool precise, bool ctrl);

    Thumbs thumbs() const;
    // A thumb dragged by `translation` points since its drag began at pan `barStart`.
    void dragThumb(QPointF barStart, QPointF translation, bool horizontal);

private:
    double zoom_ = 1;
    double pinchBase_ = 1;
    QPointF pan_;
    QSizeF canvasSize_;
    double lastScale_ = 1;
};

} // namespace kc
