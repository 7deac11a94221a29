/*
 * Builds the colours, fonts, labels and tinted symbols the laser-check views draw with. Nothing is
 * stored here: palette colours are read from the application at each call, so a widget keeps the
 * tone it was given until setTone runs on it again. symbol() goes through setSymbol() to
 * symbolPixmap(), and views call setSymbol() later to swap the picture.
 */
#include "app/ui/lasers/LaserCheckStyle.h"

#include "app/ui/lasers/PresetStyle.h"
#include "app/ui/shell/Icons.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPalette>

namespace kc::LaserCheckStyle {

QColor orange() { return PresetStyle::orange(); }
QColor green() { return QColor(0x2e, 0x9d, 0x4a); }
QColor red() { return QColor(0xd7, 0x30, 0x2a); }

QColor secondary()
{
    QColor colour = QApplication::palette().color(QPalette::WindowText);
    colour.setAlphaF(0.6);
    return colour;
}

void setTone(QLabel* label, Tone tone)
{
    QPalette palette = label->palette();
    // Starting from the application's text colour, not the label's own, is what lets Tone::normal
    // undo an earlier orange or red.
    QColor colour = QApplication::palette().color(QPalette::WindowText);
    switch (tone) {
    case Tone::normal: break;
    case Tone::secondary: colour = secondary(); break;
    case Tone::orange: colour = orange(); break;
    case Tone::green: colour = green(); break;
    case Tone::red: colour = red(); break;
    }
    // A label inside a button takes the button's text role, so every text role gets the tone.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(role, colour);
    label->setPalette(palette);
}

QLabel* label(const QString& text, Tone tone, QWidget* parent)
{
    auto* shown = new QLabel(parent);
    // The format is fixed before the text arrives, so markup in it is never interpreted.
    shown->setTextFormat(Qt::PlainText);
    shown->setWordWrap(true);
    shown->setText(text);
    setTone(shown, tone);
    return shown;
}

QFont headline(const QFont& base)
{
    QFont font = PresetStyle::headlineFont(base);
    font.setBold(true);
    return font;
}

QFont caption(const QFont& base) { return PresetStyle::captionFont(base); }

QFont title(const QFont& base, double scale)
{
    QFont font = base;
    // Needs a base font sized in points, since pointSizeF() is -1 for one sized in pixels. 12 pt
    // at scale 1.5 gives 18 pt.
    font.setPointSizeF(base.pointSizeF() * scale);
    font.setBold(true);
    return font;
}

QPixmap symbolPixmap(const QString& name, int size, const QColor& tint)
{
    const QPixmap picture = Icons::named(name).pixmap(size, size);
    if (!tint.isValid() || picture.isNull())
        return picture;
    // Painting the tint over every opaque pixel would fill a filled symbol's tick or cross as
    // well, leaving a plain blot: light pixels keep their own colour.
    QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            if (qAlpha(pixel) == 0 || qGray(pixel) >= 224)
                continue;
            // Scaling the alpha keeps the edges smooth: a pixel at 128 stays 128 under an opaque
            // tint and becomes 76 under one of alpha 153.
            line[x] = qRgba(tint.red(), tint.green(), tint.blue(), qAlpha(pixel) * tint.alpha() / 255);
        }
    }
    QPixmap tinted = QPixmap::fromImage(image);
    // Without the ratio, a 32-pixel picture made for 16 units at ratio 2 would show at double
    // size.
    tinted.setDevicePixelRatio(picture.devicePixelRatio());
    return tinted;
}

void setSymbol(QLabel* label, const QString& name, int size, const QColor& tint)
{
    label->setPixmap(symbolPixmap(name, size, tint));
}

QLabel* symbol(const QString& name, QWidget* parent, int size, const QColor& tint)
{
    auto* shown = new QLabel(parent);
    shown->setTextFormat(Qt::PlainText);
    // The label doesn't resize later, so setSymbol() should be given this same size.
    shown->setFixedSize(size, size);
    setSymbol(shown, name, size, tint);
    return shown;
}

} // namespace kc::LaserCheckStyle
