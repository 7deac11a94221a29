#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRectF>

class QPainter;

// The canvas's colours and type, taken from the palette: the accent is the highlight colour, the
// bed the text background, the under-page a darker window colour; secondary and tertiary marks
// are the text colour faded. Orange and red are the fixed colours of the pen and the laser head.
namespace kc::CanvasStyle {

inline constexpr double barRadius = 8;   // the zoom bar's corners
inline constexpr double labelRadius = 5; // the rotation label's corners

QColor accent(const QPalette& palette);
QColor underPage(const QPalette& palette);
QColor bed(const QPalette& palette);
QColor secondary(const QPalette& palette);
QColor tertiary(const QPalette& palette);
QColor orange();
QColor red();

// `colour` with its opacity multiplied by `opacity`.
QColor faded(QColor colour, double opacity);

// The application font made smaller, for captions and the finer captions of the bed's numbers.
QFont captionFont(const QFont& base);
QFont fineCaptionFont(const QFont& base);

// A translucent panel of the window colour with rounded corners, under controls and labels.
void drawMaterial(QPainter& painter, const QRectF& rect, double radius, const QPalette& palette);

} // namespace kc::CanvasStyle
