#include "app/ui/machine/Banner.h"

#include "app/ui/shell/Icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace kc {

namespace {

constexpr int horizontalPadding = 12;
constexpr int verticalPadding = 8;
constexpr int spaceBeforeButton = 4;
constexpr double backgroundOpacity = 0.12;
constexpr int symbolSize = 16;

} // namespace

Banner::Banner(QString text, QColor color, std::optional<Action> action, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("banner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    symbol_ = new QLabel(this);
    symbol_->setFixedSize(symbolSize, symbolSize);
    row->addWidget(symbol_);
    text_ = new QLabel(this);
    // Alarm texts, set-up messages and port names come from outside: never markup.
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    row->addWidget(text_);
    row->addSpacing(spaceBeforeButton);
    button_ = new QPushButton(this);
    connect(button_, &QPushButton::clicked, this, [this] {
        // A copy: the action may change this banner, or have it deleted later.
        if (std::function<void()> run = run_)
            run();
    });
    row->addWidget(button_);
    // The content keeps to the leading edge; the strip spans the width.
    row->addStretch(1);
    set(text, color, std::move(action));
}

void Banner::set(const QString& text, const QColor& color, std::optional<Action> action)
{
    if (text_->text() != text)
        text_->setText(text);
    if (color != color_) {
        color_ = color;
        showSymbol();
        QWidget::update();
    }
    if (action) {
        if (button_->text() != action->title)
            button_->setText(action->title);
        run_ = std::move(action->run);
        button_->show();
    } else {
        run_ = nullptr;
        button_->hide();
    }
}

QString Banner::text() const
{
    return text_->text();
}

QPushButton* Banner::button() const
{
    return run_ ? button_ : nullptr;
}

void Banner::showSymbol()
{
    const qreal ratio = devicePixelRatioF();
    QPixmap picture = Icons::named(u"exclamationmark.triangle.fill").pixmap(QSize(symbolSize, symbolSize), ratio);
    if (picture.isNull()) {
        symbol_->clear();
        return;
    }
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(picture.rect(), color_);
    painter.end();
    symbol_->setPixmap(picture);
}

void Banner::paintEvent(QPaintEvent*)
{
    QColor back = color_;
    back.setAlphaF(backgroundOpacity);
    QPainter(this).fillRect(rect(), back);
}

} // namespace kc
