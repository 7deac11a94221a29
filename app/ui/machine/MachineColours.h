#pragma once

#include <QColor>

class QAbstractButton;
class QLabel;
class QMessageBox;
class QString;
class QVBoxLayout;
class QWidget;

namespace kc::MachineColours {

QColor orange();
QColor red();
QColor green();

// A filled button in `colour` with white text: the look of the buttons that fire or stop the
// laser. Disabled, it fades.
void tint(QAbstractButton& button, const QColor& colour);
// A label in the secondary colour (hints and explanations).
void secondary(QWidget& widget);
// A title in the application font scaled by `scale`, bold.
void title(QWidget& widget, double scale);
// The column of a sheet that takes its size from its content at `width` wide (a layout sized to
// its content would otherwise shrink below it), inset by 24 px, rows `spacing` apart.
QVBoxLayout* sheetColumn(QWidget& sheet, int width, int spacing);
// The application font scaled by `scale` (the callout and caption sizes are below 1).
void scaled(QWidget& widget, double scale);
// A label showing `text` as plain text (outside text never becomes markup), wrapping by default.
QLabel* plainLabel(const QString& text, bool wraps = true);
// A wrapping plain-text label in the semibold weight.
QLabel* semiboldLabel(const QString& text);
// Words for a question about the laser, read as the window's other alerts are: `title` as the
// window title and, in bold, as the first line (a dialog attached to its window may show no title
// bar), `message` below it, both plain text, at a width that reads as a paragraph.
void question(QMessageBox& box, const QString& title, const QString& message);

} // namespace kc::MachineColours
