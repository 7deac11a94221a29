/*
 * Puts a CanvasView for the window's model into the canvas slot of a main window and gives it burn
 * previews; the preview callback keeps the model by reference, so the model must outlive the
 * canvas.
 */
#include "app/ui/canvas/CanvasViews.h"

#include "app/model/photo/BurnPreviews.h"
#include "app/ui/canvas/CanvasView.h"
#include "app/ui/shell/KestrelcutApp.h"

namespace kc::CanvasViews {

void registerWith(KestrelcutApp& app)
{
    app.setView(MainWindow::Slot::canvas, [](MainWindow& window) {
        auto* canvas = new CanvasView(window.model());
        showBurnPreviews(*canvas, window.model());
        return canvas;
    });
}

void showBurnPreviews(CanvasView& canvas, AppModel& model)
{
    canvas.setBurnPreviews([&model](const JobItem& item) { return BurnPreviewCache(model).burnPreview(item); });
}

} // namespace kc::CanvasViews
