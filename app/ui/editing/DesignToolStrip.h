#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <vector>

namespace kc {

class AppModel;

// The narrow column of drawing tools at the canvas's left edge in design mode: Select and Pen,
// which are ways of working with the bed, then Rectangle, Circle and Text, which each add one
// item. Which tool is current follows the model; the strip holds nothing of its own.
class DesignToolStrip final : public QWidget {
    Q_OBJECT

public:
    static constexpr int stripWidth = 44;

    // One tool as the strip shows it: a symbol in a 32 × 30 frame, tinted in the accent colour
    // on an accent background while current.
    class ToolButton final : public QAbstractButton {
    public:
        ToolButton(const QString& symbol, const QString& name, const QString& help, QWidget* parent);
        bool current() const { return current_; }
        void setCurrent(bool current);
        QSize sizeHint() const override { return {32, 30}; }

    protected:
        void paintEvent(QPaintEvent* event) override;

    private:
        bool current_ = false;
    };

    // A tool that later features put into every strip made after it is set, after Pen: its
    // button, its rule for being current and its rule for being enabled (point editing's Edit
    // points).
    struct ExtraTool {
        QString symbol;
        QString name;
        QString help;
        std::function<bool(const AppModel&)> current;
        std::function<bool(const AppModel&)> enabled;
        std::function<void(AppModel&)> press;
    };
    static std::vector<ExtraTool>& extraTools();

    // `model` must outlive the strip.
    explicit DesignToolStrip(AppModel& model, QWidget* parent = nullptr);

    // The tool named `name` ("Select", "Pen", "Rectangle", …).
    ToolButton* tool(const QString& name) const;
    // The name of the current tool.
    QString currentTool() const;

    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Entry {
        ToolButton* button;
        std::function<bool(const AppModel&)> current;
        std::function<bool(const AppModel&)> enabled;
    };

    ToolButton* add(const QString& symbol, const QString& name, const QString& help,
                    std::function<bool(const AppModel&)> current, std::function<void()> press);
    void pressPen();

    AppModel& model_;
    std::vector<Entry> entries_;
};

} // namespace kc
