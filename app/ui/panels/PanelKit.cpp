/*
 * Supplies the fonts, labels and small input widgets that panels share. Refresh turns model change
 * signals into a single deferred callback. Segmented and LabeledValue treat the owner's value as
 * the truth: the first reports a press and waits for setSelected, the second writes through one
 * callback and reads back through another. NumberField holds its own value and announces each one
 * it takes by signal. Fields are filled through setTextIfChanged, so showing a value again does
 * not disturb the caret.
 */
#include "app/ui/panels/PanelKit.h"

#include <QAbstractButton>
#include <QVBoxLayout>

#include <algorithm>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace kc::PanelKit {

QFont captionFont(const QFont& base)
{
    QFont font = base;
    // A 12 point base gives 11. From 8 points down the floor of 7 holds, and a font sized in
    // pixels reports -1 here, so it comes out at 7 points too.
    font.setPointSizeF(std::max(7.0, base.pointSizeF() - 1.0));
    return font;
}

QFont smallCaptionFont(const QFont& base)
{
    QFont font = base;
    font.setPointSizeF(std::max(7.0, base.pointSizeF() - 2.0));
    return font;
}

QFont headlineFont(const QFont& base)
{
    QFont font = base;
    font.setBold(true);
    return font;
}

QColor secondaryColor(const QWidget& widget)
{
    return widget.palette().color(QPalette::PlaceholderText);
}

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = captionFont(label->font());
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, secondaryColor(*label));
    label->setPalette(palette);
    return label;
}

QLabel* note(const QString& text, const QFont& font, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, secondaryColor(*label));
    label->setPalette(palette);
    return label;
}

void setTextIfChanged(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

void setTextIfChanged(QAbstractButton* button, const QString& text)
{
    if (button->text() != text)
        button->setText(text);
}

void setTextIfChanged(QLineEdit* field, const QString& text)
{
    if (field->text() != text)
        field->setText(text);
}

// --- Refresh ---

Refresh::Refresh(AppModel& model, std::initializer_list<AppModel::Field> fields, std::function<void()> refresh,
                 QObject* parent)
    : QObject(parent), fields_(fields), refresh_(std::move(refresh))
{
    // Passing this as the context ends the connection when the Refresh is destroyed, so the lambda
    // cannot run on a dead object.
    connect(&model, &AppModel::changed, this, [this](AppModel::Field field) {
        if (std::find(fields_.begin(), fields_.end(), field) != fields_.end())
            schedule();
    });
}

// Adding a field schedules nothing by itself; only later changes of it do.
void Refresh::addField(AppModel::Field field) { fields_.push_back(field); }

void Refresh::schedule()
{
    if (pending_)
        return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] { flush(); });
}

void Refresh::flush()
{
    // A direct flush leaves the timer from schedule running; when that fires it finds nothing
    // pending and stops here.
    if (!pending_)
        return;
    // Cleared before the callback, so that a model change made by the refresh itself can ask for
    // another turn instead of being swallowed by the guard in schedule.
    pending_ = false;
    refresh_();
}

// --- Segmented ---

Segmented::Segmented(const QStringList& labels, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < labels.size(); ++i) {
        auto* button = new QToolButton(this);
        button->setText(labels.at(i));
        button->setCheckable(true);
        button->setAutoRaise(false);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->addWidget(button);
        buttons_.push_back(button);
        // The check mark follows the owner's value, not the press.
        connect(button, &QToolButton::clicked, this, [this, i] {
            // Qt has already toggled the pressed button. With segment 0 selected, a click on 2
            // checks 2, this call puts the mark back on 0, and the mark moves only if the owner
            // answers chosen(2) with setSelected(2).
            setSelected(selected_);
            emit chosen(i);
        });
    }
}

// The buttons listen to clicked, which setChecked does not emit, so this cannot loop back into
// chosen. An index beyond the last segment checks none but is still what selected() returns.
void Segmented::setSelected(std::optional<int> index)
{
    selected_ = index;
    for (int i = 0; i < int(buttons_.size()); ++i) {
        const bool on = index && *index == i;
        if (buttons_[std::size_t(i)]->isChecked() != on)
            buttons_[std::size_t(i)]->setChecked(on);
    }
}

// --- Popover ---

Popover::Popover(QWidget* anchor) : QFrame(anchor, Qt::Popup), anchor_(anchor)
{
    setFrameShape(QFrame::StyledPanel);
    // Closing only hides the popover, so popUp can show it again; the anchor is its parent and
    // deletes it in the end.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void Popover::popUp()
{
    adjustSize();
    // Wrapped notes need their height for the fixed width, which adjustSize does not ask for.
    if (layout() && layout()->hasHeightForWidth())
        resize(width(), std::max(height(), layout()->totalHeightForWidth(width())));
    // Centred under the anchor with a gap of 4: an anchor 100 wide and a popover 240 wide give an
    // offset of 50 - 120 = -70.
    QPoint at = anchor_ ? anchor_->mapToGlobal(QPoint(anchor_->width() / 2 - width() / 2, anchor_->height() + 4))
                        : QPoint(0, 0);
    if (anchor_ && anchor_->screen()) {
        const QRect screen = anchor_->screen()->availableGeometry();
        if (at.y() + height() > screen.bottom())
            at.setY(anchor_->mapToGlobal(QPoint(0, 0)).y() - height() - 4);
        // The inner max matters when the popover is wider than the screen: clamp needs an upper
        // bound no lower than its lower one, and the popover then sits at the left edge.
        at.setX(std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() - width())));
    }
    move(at);
    show();
}

void Popover::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    emit closed();
}

// --- LabeledValue ---

LabeledValue::LabeledValue(const QString& label, LabeledValueText::Range range, int width, Read read, Write write,
                           QWidget* parent)
    : QWidget(parent), label_(new QLabel(label, this)), field_(new QLineEdit(this)), range_(range),
      read_(std::move(read)), write_(std::move(write))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    label_->setFont(smallCaptionFont(label_->font()));
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, secondaryColor(*label_));
    label_->setPalette(palette);
    column->addWidget(label_);
    field_->setFixedWidth(width);
    column->addWidget(field_);
    field_->installEventFilter(this);
    // textEdited reports the user's edits but not setText, so showValue never comes back as a
    // write.
    connect(field_, &QLineEdit::textEdited, this, &LabeledValue::typed);
    connect(field_, &QLineEdit::returnPressed, this, &LabeledValue::commitText);
    // Reads the binding at once, so the read callback must already work during construction.
    showValue();
}

void LabeledValue::refresh()
{
    const double value = read_();
    // Only a change of the bound value is news; equal values (NaN included) leave the field alone.
    if (shown_ && (*shown_ == value || (std::isnan(*shown_) && std::isnan(value))))
        return;
    // While the user types, text that already reads as the new value stays as written; only a
    // value that differs from it replaces the text.
    if (field_->hasFocus()) {
        const std::optional<double> parsed = LabeledValueText::parsedValue(field_->text(), range_);
        if (parsed && *parsed == value) {
            shown_ = value;
            return;
        }
    }
    showValue();
}

bool LabeledValue::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == field_ && event->type() == QEvent::FocusOut)
        commitText();
    return QWidget::eventFilter(watched, event);
}

// Text that cannot be read writes nothing and is left in place, so a half-typed number survives
// until commitText.
void LabeledValue::typed()
{
    if (!field_->hasFocus())
        return;
    if (const std::optional<double> parsed = LabeledValueText::parsedValue(field_->text(), range_)) {
        write_(*parsed);
        // Reads back what the binding kept instead of assuming the written number, so the refresh
        // that follows this write finds nothing new and leaves the text alone.
        shown_ = read_();
    }
}

void LabeledValue::commitText()
{
    // Unreadable text skips the write, but showValue still runs and puts the bound number back.
    if (const std::optional<double> parsed = LabeledValueText::parsedValue(field_->text(), range_))
        write_(*parsed);
    showValue();
}

void LabeledValue::showValue()
{
    const double value = read_();
    shown_ = value;
    setTextIfChanged(field_, LabeledValueText::shownText(value));
}

// --- NumberField ---

NumberField::NumberField(int fractionDigits, QWidget* parent) : QLineEdit(parent), fractionDigits_(fractionDigits)
{
    connect(this, &QLineEdit::returnPressed, this, [this] {
        commit();
        emit submitted();
    });
}

void NumberField::setValue(double value)
{
    value_ = value;
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = locale.toString(value, 'f', fractionDigits_);
    // Fraction digits up to the limit, trailing zeros dropped.
    if (fractionDigits_ > 0) {
        const QString point = locale.decimalPoint();
        if (text.contains(point)) {
            // With three digits, 2.5 is first "2.500" and ends as "2.5"; 4 goes from "4.000" to
            // "4." and then loses the point as well. The digit is chopped by its size because some
            // locales' zero takes two UTF-16 units.
            while (text.endsWith(locale.zeroDigit()))
                text.chop(locale.zeroDigit().size());
            if (text.endsWith(point))
                text.chop(point.size());
        }
    }
    setTextIfChanged(this, text);
    settled_ = this->text();
}

std::optional<double> NumberField::parsed() const
{
    bool ok = false;
    // The locale's parser also accepts words for infinity and NaN, hence the finite check below.
    const double read = QLocale().toDouble(text().trimmed(), &ok);
    if (!ok || !std::isfinite(read))
        return std::nullopt;
    return read;
}

void NumberField::focusOutEvent(QFocusEvent* event)
{
    // The base handler goes first, because commit emits a signal whose receiver may delete this
    // field.
    QLineEdit::focusOutEvent(event);
    commit();
}

bool NumberField::event(QEvent* event)
{
    // A line edit claims Undo and Redo even with nothing to take back, which would leave the
    // design's own Undo out of reach for as long as the field has the focus.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->matches(QKeySequence::Undo) && !isUndoAvailable())
            || (key->matches(QKeySequence::Redo) && !isRedoAvailable())) {
            // Ignored yet returned as handled: this bypasses the base class, which would accept
            // the key, and lets Qt match it against the window's shortcuts.
            event->ignore();
            return true;
        }
    }
    return QLineEdit::event(event);
}

// Emits committed even when the number is unchanged, so receivers must tolerate repeats, such as
// Return followed by leaving the field.
void NumberField::commit()
{
    const std::optional<double> read = parsed();
    if (!read)
        return;
    value_ = *read;
    const QPointer<NumberField> alive(this);
    emit committed(*read);
    if (!alive)
        return;
    // Read after the signal, since a receiver may have called setValue and replaced the text.
    settled_ = text();
    if (!isUndoAvailable() && !isRedoAvailable())
        return;
    // Setting the text is what clears a line edit's history; the caret stays where it was.
    const int caret = cursorPosition();
    setText(text());
    setCursorPosition(caret);
}

} // namespace kc::PanelKit
