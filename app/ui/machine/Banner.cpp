#include "app/ui/machine/Banner.h"

#include "app/ui/shell/Icons.h"

#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace kc {

namespace {

constexpr int horizontalPadding = 12;
constexpr int verticalPadding = 8;
constexpr int spaceBeforeButton = 4;
constexpr double backgroundOpacity = 0.12;
constexpr int symbolSize = 16;

// The text on one line while the strip is wide enough, wrapped when it is not: it asks for its
// one-line width and takes less only when the row has no more.
class BannerText final : public QLabel {
public:
    explicit BannerText(QWidget* parent)
        : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
    }

    QSize sizeHint() const override
    {
        const QSize wrapped = QLabel::sizeHint();
        return {std::max(wrapped.width(), fontMetrics().horizontalAdvance(text()) + 2), wrapped.height()};
    }
};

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
    // Alarm texts, set-up messages and port names come from outside: never markup.
    text_ = new BannerText(this);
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
        button_->setEnabled(action->enabled);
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
    // Drawn once per colour and scale: banners come and go with the laser's state.
    static QHash<QPair<QRgb, qreal>, QPixmap> drawn;
    const qreal ratio = devicePixelRatioF();
    const QPair<QRgb, qreal> key(color_.rgba(), ratio);
    auto found = drawn.constFind(key);
    if (found == drawn.cend()) {
        QPixmap picture = Icons::named(u"exclamationmark.triangle.fill").pixmap(QSize(symbolSize, symbolSize), ratio);
        if (!picture.isNull()) {
            QPainter painter(&picture);
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(picture.rect(), color_);
        }
        found = drawn.insert(key, picture);
    }
    if (found->isNull())
        symbol_->clear();
    else
        symbol_->setPixmap(*found);
}

void Banner::paintEvent(QPaintEvent*)
{
    QColor back = color_;
    back.setAlphaF(backgroundOpacity);
    QPainter(this).fillRect(rect(), back);
}

} // namespace kc
