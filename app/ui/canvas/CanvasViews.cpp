#include "app/ui/canvas/CanvasViews.h"

#include "app/ui/canvas/CanvasView.h"
#include "app/ui/shell/KestrelcutApp.h"

namespace kc::CanvasViews {

void registerWith(KestrelcutApp& app)
{
    app.setView(MainWindow::Slot::canvas, [](MainWindow& window) { return new CanvasView(window.model()); });
}

} // namespace kc::CanvasViews
