#pragma once

#include <QWidget>

class QMenu;
class QToolButton;

namespace kc {

class CanvasView;
class Defaults;

// The row of controls in the canvas's bottom-right corner: the grid-snap toggle (its step menu on
// a right click), zoom out, the zoom percentage (back to the whole bed) and zoom in.
class ZoomBar final : public QWidget {
    Q_OBJECT

public:
    ZoomBar(CanvasView& canvas, Defaults& defaults);

    // Shows the current zoom and snap settings.
    void refresh();

    QToolButton& snapToggle() const { return *snap_; }
    QToolButton& zoomOutButton() const { return *zoomOut_; }
    QToolButton& percentButton() const { return *percent_; }
    QToolButton& zoomInButton() const { return *zoomIn_; }
    // The snap toggle's step menu, made afresh on each right click.
    QMenu* stepMenu();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // A borderless button showing a symbol; `name` is for screen readers.
    QToolButton* button(const QString& symbol, const QString& name);
    void showStepMenu(QPoint at);

    CanvasView& canvas_;
    Defaults& defaults_;
    QToolButton* snap_ = nullptr;
    QToolButton* zoomOut_ = nullptr;
    QToolButton* percent_ = nullptr;
    QToolButton* zoomIn_ = nullptr;
    QMenu* stepMenu_ = nullptr;
};

} // namespace kc
