#pragma once

#include <QAbstractButton>
#include <QIcon>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class QHBoxLayout;
class QLabel;

namespace kc {

class AppModel;

// A design-bar button: its icon and title side by side. Enabled, the title is in the text colour
// and the icon orange; disabled, both are in the secondary colour at 60 % and it takes no clicks.
// The look is drawn here, not by the style, whose disabled look differs from desktop to desktop.
class BarButton final : public QAbstractButton {
    Q_OBJECT

public:
    BarButton(const QString& title, const QString& symbol, const QString& help, QWidget* parent = nullptr);

    QString symbol() const { return symbol_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The icon in one colour, for labels that show a symbol in the bar's colours.
    static QPixmap tinted(const QIcon& icon, int side, const QColor& colour, qreal pixelRatio);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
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

    void refresh(const AppModel& model);

private:
    QHBoxLayout* layout_;
    std::vector<std::pair<QWidget*, BarRule>> enabledRules_;
    std::vector<std::pair<QWidget*, BarRule>> shownRules_;
    std::vector<std::function<void(const AppModel&)>> updates_;
};

} // namespace kc
