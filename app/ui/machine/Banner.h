#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace kc {

// A one-line notice: the warning sign in the banner's colour, the text as written, and at most
// one button, on a strip of the same colour at 12 % across the full width.
class Banner final : public QWidget {
    Q_OBJECT

public:
    struct Action {
        QString title;
        std::function<void()> run;
        // Greyed while the laser can't take what the button starts.
        bool enabled = true;
    };

    Banner(QString text, QColor color, std::optional<Action> action = std::nullopt, QWidget* parent = nullptr);

    // Shows another text, colour or button in place; the button keeps its place in the focus
    // order when only its action changes.
    void set(const QString& text, const QColor& color, std::optional<Action> action);

    QString text() const;
    QColor color() const { return color_; }
    // None while the banner has no action.
    QPushButton* button() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showSymbol();

    QColor color_;
    QLabel* symbol_ = nullptr;
    QLabel* text_ = nullptr;
    QPushButton* button_ = nullptr;
    std::function<void()> run_;
};

} // namespace kc
