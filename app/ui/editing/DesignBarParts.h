#pragma once

#include <QAbstractButton>
#include <QIcon>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QHBoxLayout;
class QLabel;
class QMenu;

namespace kc {

class AppModel;

// A design-bar button: its icon and title side by side. Enabled, the title is in the text colour
// and the icon orange; disabled, both are in the secondary colour at 60 % and it takes no clicks.
// The look is drawn here, not by the style, whose disabled look differs from desktop to desktop.
// Compact, it shows the icon alone and its tool tip names it.
class BarButton final : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(bool compact READ compact WRITE setCompact)

public:
    BarButton(const QString& title, const QString& symbol, const QString& help, QWidget* parent = nullptr);

    QString symbol() const { return symbol_; }
    bool compact() const { return compact_; }
    void setCompact(bool compact);

    // The tool tip of a control whose title is not on show: the title, then the help.
    static QString compactToolTip(const QString& title, const QString& help);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The icon in one colour, for labels that show a symbol in the bar's colours.
    static QPixmap tinted(const QIcon& icon, int side, const QColor& colour, qreal pixelRatio);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    QString help_;
    bool compact_ = false;
};

// A thin upright line between groups of a bar's buttons.
class BarDivider final : public QWidget {
public:
    explicit BarDivider(int height, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A test on the model that a bar's control follows: enabled or shown while it holds.
using BarRule = std::function<bool(const AppModel&)>;

// One content of the design bar: buttons, dividers and other controls from left to right. The
// row is built once; `refresh` sets each control's enabled and shown state from the model, so
// that a control that changes the model is never destroyed under its own click. Later features
// add their controls through it.
//
// Given the width it may take (`fitTo`), a row too wide for it first shows its titled buttons as
// icons alone, a group at a time from its end, and when that is still too wide moves its last
// controls into a "More" menu at its end, so that every control stays within reach in a narrow
// window.
class BarRow final : public QWidget {
    Q_OBJECT

public:
    explicit BarRow(QWidget* parent = nullptr);

    // A button, enabled while `enabled` holds (always when empty).
    BarButton* addButton(const QString& title, const QString& symbol, const QString& help, BarRule enabled,
                         std::function<void()> action);
    void addDivider();
    // Any control; shown while `shown` holds (always when empty).
    void addWidget(QWidget* widget, BarRule shown = {});
    // Text in the row, in the caption font.
    QLabel* addText(const QString& text);
    // Runs after the enabled and shown states have been set, for controls with states of their own.
    void onRefresh(std::function<void(const AppModel&)> update);

    // Sets every state from `model`, then fits the row to `width` when given (else to the width
    // it last had).
    void refresh(const AppModel& model, std::optional<int> width = std::nullopt);

    // Lays the row out for `width` points (negative: as wide as it likes) and keeps to it at every
    // refresh.
    void fitTo(int width);
    // The width of the row with every control shown with its title.
    int fullWidth() const;
    // Whether some titles give way to icons alone.
    bool isCompact() const { return compact_; }
    // The More button, shown while controls are moved into its menu.
    QAbstractButton* moreButton() const;
    // The controls moved into the More menu, from left to right.
    QList<QWidget*> movedControls() const;
    // The More menu as it opens: an entry for each moved control, reflecting its state.
    QMenu* moreMenu();

private:
    int shownWidth() const;
    static void setCompact(QWidget& control, bool compact);
    void restoreMoved();
    void fillMoreMenu(QMenu& menu) const;

    QHBoxLayout* layout_;
    BarButton* more_;
    QMenu* moreMenu_ = nullptr;
    std::vector<QWidget*> controls_;
    std::vector<QWidget*> moved_;
    int available_ = -1;
    int fullWidth_ = -1;
    bool compact_ = false;
    std::vector<std::pair<QWidget*, BarRule>> enabledRules_;
    std::vector<std::pair<QWidget*, BarRule>> shownRules_;
    std::vector<std::function<void(const AppModel&)>> updates_;
};

} // namespace kc
