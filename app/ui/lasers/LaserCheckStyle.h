#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>

class QHBoxLayout;
class QLabel;
class QWidget;

// The pieces the laser-check views share. Every label here shows plain text: names, brands,
// notes and labels come from the web service or from what the user typed, and a QLabel would
// otherwise render text that looks like HTML.
namespace kc::LaserCheckStyle {

QColor orange();
QColor green();
QColor red();
// The window's text colour, faded: what the secondary tone shows.
QColor secondary();

enum class Tone { normal, secondary, orange, green, red };

// A wrapped, plain-text label in that tone.
QLabel* label(const QString& text, Tone tone = Tone::normal, QWidget* parent = nullptr);
void setTone(QLabel* label, Tone tone);
// A bold headline and the caption size.
QFont headline(const QFont& base);
QFont caption(const QFont& base);
QFont title(const QFont& base, double scale);

// A symbol of the shell's icon lookup, 16 px, as a label.
// With a colour, the symbol is drawn in it; the white mark a filled symbol carries (the tick of
// a filled circle) stays white.
QLabel* symbol(const QString& name, QWidget* parent = nullptr, int size = 16, const QColor& tint = {});
void setSymbol(QLabel* label, const QString& name, int size = 16, const QColor& tint = {});
QPixmap symbolPixmap(const QString& name, int size, const QColor& tint = {});

} // namespace kc::LaserCheckStyle
