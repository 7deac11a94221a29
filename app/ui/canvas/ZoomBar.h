#pragma once

#include <QWidget>

class QMenu;
class QToolButton;

namespace kc {

class CanvasView;
class Defaults;
class FitToMaterialPanel;

// The row of controls in the canvas's bottom-right corner: fit to material (its form pops up
// above it), the grid-snap toggle (its step menu on
// a right click), zoom out, the zoom percentage (back to the whole bed) and zoom in.
class ZoomBar final : public QWidget {
    Q_OBJECT

public:
    ZoomBar(CanvasView& canvas, Defaults& defaults);

    // Shows the current zoom and snap settings.
    void refresh();

    QToolButton& fitButton() const { return *fit_; }
    // The fit form, made on the first press of the fit button.
    FitToMaterialPanel* fitPanel() const { return fitPanel_; }
    void showFitPanel();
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
    QToolButton* fit_ = nullptr;
    FitToMaterialPanel* fitPanel_ = nullptr;
    QToolButton* snap_ = nullptr;
    QToolButton* zoomOut_ = nullptr;
    QToolButton* percent_ = nullptr;
    QToolButton* zoomIn_ = nullptr;
    QMenu* stepMenu_ = nullptr;
};

} // namespace kc
