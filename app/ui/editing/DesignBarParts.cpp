#include "app/ui/editing/DesignBarParts.h"

#include "app/ui/canvas/CanvasStyle.h"
#include "app/ui/shell/Icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace kc {

namespace {

constexpr int iconSide = 14;
constexpr int iconGap = 4;
constexpr int sidePadding = 4;
constexpr int buttonHeight = 26;
constexpr double disabledOpacity = 0.6;
constexpr int rowSpacing = 6;
constexpr int dividerHeight = 18;

} // namespace

BarButton::BarButton(const QString& title, const QString& symbol, const QString& help, QWidget* parent)
    : QAbstractButton(parent)
    , symbol_(symbol)
{
    setText(title);
    setIcon(Icons::named(symbol));
    setToolTip(help);
    setAccessibleName(title);
    setAccessibleDescription(help);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize BarButton::sizeHint() const
{
    const int textWidth = fontMetrics().horizontalAdvance(text());
    return {sidePadding + iconSide + iconGap + textWidth + sidePadding, buttonHeight};
}

QPixmap BarButton::tinted(const QIcon& icon, int side, const QColor& colour, qreal pixelRatio)
{
    QPixmap pixmap = icon.pixmap(QSize(side, side), pixelRatio);
    if (pixmap.isNull())
        return pixmap;
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), colour);
    return pixmap;
}

void BarButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool on = isEnabled();
    const QColor dimmed = CanvasStyle::faded(CanvasStyle::secondary(palette()), disabledOpacity);
    const QColor titleColour = on ? palette().color(QPalette::WindowText) : dimmed;
    const QColor iconColour = on ? CanvasStyle::orange() : dimmed;
    if (on && isDown())
        painter.fillRect(rect(), CanvasStyle::faded(palette().color(QPalette::WindowText), 0.08));

    const QPixmap picture = tinted(icon(), iconSide, iconColour, devicePixelRatioF());
    const int top = (height() - iconSide) / 2;
    painter.drawPixmap(QRect(sidePadding, top, iconSide, iconSide), picture);
    painter.setPen(titleColour);
    painter.setFont(font());
    const QRect textRect(sidePadding + iconSide + iconGap, 0, width() - sidePadding * 2 - iconSide - iconGap, height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text());
}

BarDivider::BarDivider(int height, QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(1, height);
}

void BarDivider::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), CanvasStyle::tertiary(palette()));
}

BarRow::BarRow(QWidget* parent)
    : QWidget(parent)
    , layout_(new QHBoxLayout(this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(rowSpacing);
}

BarButton* BarRow::addButton(const QString& title, const QString& symbol, const QString& help, BarRule enabled,
                             std::function<void()> action)
{
    auto* button = new BarButton(title, symbol, help, this);
    QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] { action(); });
    layout_->addWidget(button, 0, Qt::AlignVCenter);
    if (enabled)
        enabledRules_.emplace_back(button, std::move(enabled));
    return button;
}

void BarRow::addDivider()
{
    layout_->addWidget(new BarDivider(dividerHeight, this), 0, Qt::AlignVCenter);
}

void BarRow::addWidget(QWidget* widget, BarRule shown)
{
    widget->setParent(this);
    layout_->addWidget(widget, 0, Qt::AlignVCenter);
    if (shown)
        shownRules_.emplace_back(widget, std::move(shown));
}

QLabel* BarRow::addText(const QString& text)
{
    auto* label = new QLabel(text, this);
    layout_->addWidget(label, 0, Qt::AlignVCenter);
    return label;
}

void BarRow::onRefresh(std::function<void(const AppModel&)> update)
{
    updates_.push_back(std::move(update));
}

void BarRow::refresh(const AppModel& model)
{
    for (const auto& [widget, rule] : enabledRules_)
        widget->setEnabled(rule(model));
    for (const auto& [widget, rule] : shownRules_)
        widget->setVisible(rule(model));
    for (const auto& update : updates_)
        update(model);
}

} // namespace kc
