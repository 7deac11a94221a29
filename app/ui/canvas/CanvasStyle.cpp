/*
 * Works out the canvas's colours and caption fonts from the palette or font passed in, and paints
 * the translucent panel with them. Nothing is kept between calls, so a changed palette shows as
 * soon as the caller asks again. The marks and the panel get their translucency through faded,
 * which scales alpha.
 */
#include "app/ui/canvas/CanvasStyle.h"

#include "app/model/canvas/LayerColors.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kc::CanvasStyle {

QColor accent(const QPalette& palette)
{
    return palette.color(QPalette::Highlight);
}

QColor underPage(const QPalette& palette)
{
    return palette.color(QPalette::Window).darker(112);
}

QColor bed(const QPalette& palette)
{
    return palette.color(QPalette::Base);
}

QColor secondary(const QPalette& palette)
{
    return faded(palette.color(QPalette::Text), 0.55);
}

QColor tertiary(const QPalette& palette)
{
    return faded(palette.color(QPalette::Text), 0.3);
}

QColor orange()
{
    return LayerColors::palette()[0];
}

QColor red()
{
    return LayerColors::palette()[5];
}

QColor faded(QColor colour, double opacity)
{
    // A colour that is already translucent gets fainter still: alpha 0.5 faded by 0.55 becomes
    // 0.275.
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

namespace {

QFont smaller(const QFont& base, double points)
{
    QFont font = base;
    // pointSizeF() is -1 for a font sized in pixels, which is then shrunk in pixels. A 7-point
    // font asked to lose 2 stops at 6.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(std::max(font.pointSizeF() - points, 6.0));
    else
        font.setPixelSize(std::max(font.pixelSize() - int(points), 8));
    return font;
}

} // namespace

QFont captionFont(const QFont& base)
{
    return smaller(base, 1);
}

QFont fineCaptionFont(const QFont& base)
{
    return smaller(base, 2);
}

void drawMaterial(QPainter& painter, const QRectF& rect, double radius, const QPalette& palette)
{
    painter.save();
    painter.setPen(QPen(faded(palette.color(QPalette::Text), 0.12), 0.5));
    painter.setBrush(faded(palette.color(QPalette::Window), 0.88));
    painter.drawRoundedRect(rect, radius, radius);
    painter.restore();
}

} // namespace kc::CanvasStyle
