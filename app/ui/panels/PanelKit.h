#pragma once

#include "app/model/core/AppModel.h"
#include "app/model/panels/LabeledValueText.h"

#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QHBoxLayout;
class QToolButton;

// The pieces the side panels are built from.
namespace kc::PanelKit {

// Caption, caption 2 and headline fonts; the secondary text colour.
QFont captionFont(const QFont& base);
QFont smallCaptionFont(const QFont& base);
QFont headlineFont(const QFont& base);
QColor secondaryColor(const QWidget& widget);
// "MATERIAL": caption, bold, secondary.
QLabel* heading(const QString& text, QWidget* parent = nullptr);
// A note in the given font, secondary, wrapping onto as many lines as it needs.
QLabel* note(const QString& text, const QFont& font, QWidget* parent = nullptr);
// Sets the text only when it differs (a text set again moves a caret and repaints).
void setTextIfChanged(QLabel* label, const QString& text);
void setTextIfChanged(QAbstractButton* button, const QString& text);
void setTextIfChanged(QLineEdit* field, const QString& text);

// Refreshes a panel once per turn of the event loop when a model field it reads changes. The
// refresh never runs inside the model's notification, where the panel's own write may still be
// on the stack; changes within one turn (a drag, a streaming job) give one refresh.
class Refresh : public QObject {
    Q_OBJECT

public:
    Refresh(AppModel& model, std::initializer_list<AppModel::Field> fields, std::function<void()> refresh,
            QObject* parent);

    void addField(AppModel::Field field);
    // Asks for a refresh on the next turn (nothing more when one is already asked for).
    void schedule();
    // Runs a pending refresh now (tests, and a panel that must be current before it is measured).
    void flush();
    bool pending() const { return pending_; }

private:
    std::vector<AppModel::Field> fields_;
    std::function<void()> refresh_;
    bool pending_ = false;
};

// A segmented choice that may show no segment (a value no segment carries).
class Segmented : public QWidget {
    Q_OBJECT

public:
    Segmented(const QStringList& labels, QWidget* parent = nullptr);

    // Shows that segment selected, or none; emits nothing.
    void setSelected(std::optional<int> index);
    std::optional<int> selected() const { return selected_; }
    QToolButton* segment(int index) const { return buttons_.at(std::size_t(index)); }
    int count() const { return int(buttons_.size()); }

signals:
    // The user pressed a segment; the owner decides what is selected.
    void chosen(int index);

private:
    std::vector<QToolButton*> buttons_;
    std::optional<int> selected_;
};

// A floating panel that closes when the user clicks outside it.
class Popover : public QFrame {
    Q_OBJECT

public:
    explicit Popover(QWidget* anchor);
    // Shows the panel below the anchor (above it when there is no room below).
    void popUp();

signals:
    void closed();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QPointer<QWidget> anchor_;
};

// A caption over a narrow field holding a whole number, written to its binding as the user
// types: readable text is rounded and held in range and written at every keystroke; Return or
// leaving the field writes it once more and shows the bound number again.
class LabeledValue : public QWidget {
    Q_OBJECT

public:
    using Read = std::function<double()>;
    using Write = std::function<void(double)>;

    LabeledValue(const QString& label, LabeledValueText::Range range, int width, Read read, Write write,
                 QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    QLabel* label() const { return label_; }
    void setRange(LabeledValueText::Range range) { range_ = range; }

    // The bound value may have changed: shows it unless the user is typing exactly that number.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void typed();
    void commitText();
    void showValue();

    QLabel* label_;
    QLineEdit* field_;
    LabeledValueText::Range range_;
    Read read_;
    Write write_;
    std::optional<double> shown_; // the bound value the field last followed
};

// A number field in the user's locale with a fixed number of fraction digits; takes what it
// reads on Return or when it loses focus. Text that is not a finite number changes nothing.
// A taken value belongs to the design: the field forgets its own typing history then, and Undo
// and Redo with no typing of its own left to take back reach the window's commands.
class NumberField : public QLineEdit {
    Q_OBJECT

public:
    NumberField(int fractionDigits, QWidget* parent = nullptr);

    void setValue(double value);
    double value() const { return value_; }
    // The text as a finite number in the user's locale; nothing otherwise.
    std::optional<double> parsed() const;
    // The user has typed something the field has not taken yet.
    bool typing() const { return text() != settled_; }

signals:
    void committed(double value);
    // Return was pressed (after the commit).
    void submitted();

protected:
    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void commit();

    int fractionDigits_;
    double value_ = 0;
    QString settled_; // the text last shown for a value or taken from the user
};

} // namespace kc::PanelKit
