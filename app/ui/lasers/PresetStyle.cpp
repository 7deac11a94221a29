/*
 * Derives the preset views' fonts from copies of a base font, and takes the caption font and
 * orange from the canvas style.
 */
#include "app/ui/lasers/PresetStyle.h"

#include "app/ui/canvas/CanvasStyle.h"

namespace kc::PresetStyle {

QFont headlineFont(const QFont& base)
{
    QFont font = base;
    font.setBold(true);
    return font;
}

QFont calloutFont(const QFont& base)
{
    QFont font = base;
    // A font sized in pixels reports -1 here and keeps its size.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 0.93);
    return font;
}

QFont captionFont(const QFont& base)
{
    return CanvasStyle::captionFont(base);
}

QColor orange()
{
    return CanvasStyle::orange();
}

} // namespace kc::PresetStyle
