/*
 * Holds the colours, fonts and layout helpers shared by the machine dialogs and banners. The
 * helpers change the widget they are given or return a new one, and keep no state between calls.
 */
#include "app/ui/machine/MachineColours.h"

#include <QAbstractButton>
#include <QApplication>
#include <QVBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QSpacerItem>

namespace kc::MachineColours {

QColor orange()
{
    return {0xf5, 0x8a, 0x00};
}

QColor red()
{
    return {0xe0, 0x30, 0x2a};
}

QColor green()
{
    return {0x34, 0xc7, 0x59};
}

// Styles the normal, pressed and disabled looks from one colour. The disabled background is the
// same colour at alpha 90 of 255, about 35%, and needs the HexArgb form because the plain name
// drops the alpha.
void tint(QAbstractButton& button, const QColor& colour)
{
    const QColor pressed = colour.darker(120);
    button.setStyleSheet(QStringLiteral("QAbstractButton { background-color: %1; color: white; border: 1px solid %2;"
                                        " border-radius: 5px; padding: 4px 10px; }"
                                        "QAbstractButton:pressed { background-color: %2; }"
                                        "QAbstractButton:disabled { background-color: %3; color: #f0f0f0; }")
                             .arg(colour.name(), pressed.name(), QColor(colour.red(), colour.green(), colour.blue(), 90)
                                                                     .name(QColor::HexArgb)));
}

// Gives the sheet its only layout, so the sheet must not have one yet. The sheet takes the
// layout's size and cannot be resized by the user.
QVBoxLayout* sheetColumn(QWidget& sheet, int width, int spacing)
{
    auto* column = new QVBoxLayout(&sheet);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(spacing);
    column->setSizeConstraint(QLayout::SetFixedSize);
    // An invisible spacer holds the width: for 480 it is 432 wide, and the two side margins of 24
    // make up the rest. Wider content can still widen the sheet.
    column->addSpacerItem(new QSpacerItem(width - 48, 0, QSizePolicy::Fixed, QSizePolicy::Fixed));
    return column;
}

// Copies the placeholder colour into both text roles, since labels draw with WindowText and text
// fields with Text.
void secondary(QWidget& widget)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    palette.setColor(QPalette::Text, palette.color(QPalette::PlaceholderText));
    widget.setPalette(palette);
}

// Scales the application font and not the widget's own, so calling it twice does not enlarge the
// text twice. At 10 points a scale of 1.4 gives 14.
void title(QWidget& widget, double scale)
{
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(true);
    widget.setFont(font);
}

void scaled(QWidget& widget, double scale)
{
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() * scale);
    widget.setFont(font);
}

// Plain text keeps Qt from reading markup in the words, so tags show as typed. The caller gives
// the label a parent or a layout.
QLabel* plainLabel(const QString& text, bool wraps)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wraps);
    return label;
}

QLabel* semiboldLabel(const QString& text)
{
    QLabel* label = plainLabel(text);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

void question(QMessageBox& box, const QString& title, const QString& message)
{
    // No narrower than the window's other alerts, whose messages read as paragraphs.
    constexpr int messageWidth = 380;
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    box.setText(title);
    box.setInformativeText(message);
    // Looked up only after setInformativeText, which creates this label. The names are Qt's
    // internal ones, so a label that is not found is simply left as it is.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
    }
    // A message box ignores an ordinary minimum width, so a spacer row across all the columns of
    // its grid holds it open.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(messageWidth, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(),
                      0, 1, grid->columnCount());
}

} // namespace kc::MachineColours
