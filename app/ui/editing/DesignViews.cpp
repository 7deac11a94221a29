#include "app/ui/editing/DesignViews.h"

#include "app/model/core/AppModel.h"
#include "app/model/editing/DesignTools.h"
#include "app/ui/editing/DesignBar.h"
#include "app/ui/editing/DesignToolStrip.h"
#include "app/ui/shell/KestrelcutApp.h"

#include <QTimer>

#include <functional>

namespace kc::DesignViews {

namespace {

using Field = AppModel::Field;

// Keeps `view` and the pane that holds it on screen exactly while `shown` holds: an empty pane
// left showing would still take clicks over the canvas.
QWidget* showWhile(QWidget* view, AppModel& model, std::function<bool(const AppModel&)> shown)
{
    const auto sync = [view, &model, shown] {
        const bool on = shown(model);
        view->setVisible(on);
        if (QWidget* pane = view->parentWidget())
            pane->setVisible(on);
    };
    QObject::connect(&model, &AppModel::changed, view, [sync](Field field) {
        if (field == Field::designMode || field == Field::penPoints || field == Field::editingPointsID
            || field == Field::selection || field == Field::extraSelection)
            sync();
    });
    // Once the window has put the view into its pane.
    QTimer::singleShot(0, view, sync);
    return view;
}

bool designMode(const AppModel& model)
{
    return model.designMode();
}

} // namespace

void registerWith(KestrelcutApp& app)
{
    app.setView(MainWindow::Slot::toolStrip, [](MainWindow& window) {
        return showWhile(new DesignToolStrip(window.model()), window.model(), &designMode);
    });
    app.setView(MainWindow::Slot::designBar, [](MainWindow& window) {
        return showWhile(new DesignBar(window.model(), false), window.model(), &designMode);
    });
    app.setView(MainWindow::Slot::floatingDesignBar, [](MainWindow& window) {
        return showWhile(new DesignBar(window.model(), true), window.model(), &DesignTools::designBarHasContent);
    });
}

} // namespace kc::DesignViews
