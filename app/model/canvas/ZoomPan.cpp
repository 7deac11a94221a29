#include "app/model/canvas/ZoomPan.h"

#include <algorithm>
#include <cmath>

namespace kc {

double ZoomPan::fitScale(QSizeF content, double workWidth, double workHeight)
{
    const double across = (content.width() - 2 * margin) / workWidth;
    const double deep = (content.height() - 2 * margin) / workHeight;
    const double fit = std::min(across, deep);
    // Not a number (a work area of 0 by 0) and infinity fail this test as well.
    if (!(fit >= fitScaleFloor) || !std::isfinite(fit))
        return fitScaleFloor;
    return fit;
}

BedMapping ZoomPan::mapping(QSizeF content, double workWidth, double workHeight) const
{
    BedMapping map;
    map.scale = fitScale(content, workWidth, workHeight) * zoom_;
    map.origin = QPointF((content.width() - workWidth * map.scale) / 2 + pan_.x(),
                         (content.height() - workHeight * map.scale) / 2 + pan_.y());
    map.bedHeight = workHeight;
    return map;
}

BedMapping ZoomPan::layout(QSizeF content, double workWidth, double workHeight)
{
    const BedMapping map = mapping(content, workWidth, workHeight);
    canvasSize_ = content;
    lastScale_ = map.scale;
    return map;
}

void ZoomPan::setZoom(double requested)
{
    // A request that is not a number leaves the zoom as it was.
    if (std::isnan(requested))
        return;
    zoom_ = std::clamp(requested, minZoom, maxZoom);
    pinchBase_ = zoom_;
    if (zoom_ == minZoom)
        pan_ = QPointF();
}

int ZoomPan::zoomPercent() const
{
    return int(std::trunc(zoom_ * 100));
}

void ZoomPan::pinchChanged(double magnification)
{
    if (std::isnan(magnification))
        return;
    zoom_ = std::clamp(pinchBase_ * magnification, minZoom, maxZoom);
    if (zoom_ == minZoom)
        pan_ = QPointF();
}

QSizeF ZoomPan::panLimit() const
{
    const double factor = std::max(zoom_, 1.2) * 0.5;
    return {canvasSize_.width() * factor, canvasSize_.height() * factor};
}

void ZoomPan::setPan(QPointF requested)
{
    const QSizeF limit = panLimit();
    const auto clamp = [](double value, double reach) {
        return std::isnan(value) ? 0.0 : std::clamp(value, -reach, reach);
    };
    pan_ = QPointF(clamp(requested.x(), limit.width()), clamp(requested.y(), limit.height()));
}

bool ZoomPan::scroll(QPointF delta, bool precise, bool ctrl)
{
    const double factor = precise ? 1 : lineScrollFactor;
    if (ctrl) {
        setZoom((delta.y() * factor / 200 + 1) * zoom_);
        return true;
    }
    if (zoom_ <= minZoom)
        return false;
    panBy(delta * factor);
    return true;
}

ZoomPan::Thumbs ZoomPan::thumbs() const
{
    const double width = canvasSize_.width();
    const double height = canvasSize_.height();
    const QSizeF limit = panLimit();
    const double thumbX = std::max(width / zoom_, shortestThumb);
    const double thumbY = std::max(height / zoom_, shortestThumb);

    Thumbs thumbs;
    thumbs.trackX = std::max(width - thumbX - 2 * thumbInset, 1.0);
    thumbs.trackY = std::max(height - thumbY - 2 * thumbInset, 1.0);
    // The largest positive pan puts the thumb at the start of its track.
    const double offsetX = (limit.width() - pan_.x()) * thumbs.trackX / std::max(2 * limit.width(), 1.0);
    const double offsetY = (limit.height() - pan_.y()) * thumbs.trackY / std::max(2 * limit.height(), 1.0);
    thumbs.horizontal = QRectF(offsetX + thumbInset, height - thumbInset, thumbX, thumbThickness);
    thumbs.vertical = QRectF(width - thumbInset, offsetY + thumbInset, thumbThickness, thumbY);
    return thumbs;
}

void ZoomPan::dragThumb(QPointF barStart, QPointF translation, bool horizontal)
{
    const QSizeF limit = panLimit();
    const Thumbs track = thumbs();
    QPointF next = pan_;
    if (horizontal)
        next.setX(barStart.x() - limit.width() * 2 * translation.x() / track.trackX);
    else
        next.setY(barStart.y() - limit.height() * 2 * translation.y() / track.trackY);
    setPan(next);
}

} // namespace kc
