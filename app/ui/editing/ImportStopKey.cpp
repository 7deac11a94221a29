#include "app/ui/editing/ImportStopKey.h"

#include "app/model/core/AppModel.h"
#include "app/model/editing/DesignReads.h"
#include "app/model/editing/SVGImportQueue.h"
#include "app/model/editing/ShapeJobs.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <utility>

namespace kc {

ImportStopKey::ImportStopKey(AppModel& model, QWidget& mainWindow)
    : QObject(&mainWindow), model_(&model), mainWindow_(mainWindow.window())
{
    QCoreApplication::instance()->installEventFilter(this);
}

void ImportStopKey::install(AppModel& model, QWidget& mainWindow)
{
    new ImportStopKey(model, mainWindow);
}

bool ImportStopKey::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return false;
    // Qt hands a key to the window object first and then to its focus widget; only the widget's
    // copy counts, so each key is looked at once.
    if (!watched->isWidgetType() || !model_ || !mainWindow_)
        return false;
    if (static_cast<QWidget*>(watched)->window() != mainWindow_)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (type == QEvent::KeyPress)
        return std::exchange(swallowPress_, false) && key->key() == Qt::Key_Escape;

    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (key->key() != Qt::Key_Escape || !plain)
        return false;
    SVGImportQueue& imports = SVGImportQueue::of(*model_);
    DesignReads& designReads = DesignReads::of(*model_);
    ShapeJobs& shapeWork = ShapeJobs::of(*model_);
    if (imports.waiting() > 0)
        imports.cancel();
    else if (designReads.running() > 0)
        designReads.cancel();
    else if (shapeWork.running())
        shapeWork.cancel();
    else
        return false;
    // Taken as overridden: no shortcut runs, and the press that follows is swallowed.
    key->accept();
    swallowPress_ = true;
    return true;
}

} // namespace kc
