/*
 * Connects the photo tools to the rest of the application by setting the remover, the design bar's
 * builders and the inspector's factory, and by adding the crop sheet to windows as they are shown.
 */
#include "app/ui/photo/PhotoViews.h"

#include "app/model/photo/BackgroundRemover.h"
#include "app/model/photo/PictureJobs.h"
#include "app/ui/editing/DesignBar.h"
#include "app/ui/panels/InspectorView.h"
#include "app/ui/photo/CropPhotoSheet.h"
#include "app/ui/photo/InspectorPhotoSection.h"
#include "app/ui/photo/PhotoBarTools.h"
#include "app/ui/shell/MainWindow.h"
#include "app/ui/shell/KestrelcutApp.h"

namespace kc::PhotoViews {

void registerWith(KestrelcutApp& app)
{
    PictureJobs::of(app.model()).workers.remover = DownloadedBackgroundRemover::standard(app.defaults());
    DesignBar::parts().pictureTools = &PhotoBarTools::build;
    DesignBar::parts().selectionMask = &PhotoBarTools::buildSelectionMask;
    // The section follows the model's selected picture itself; the inspector makes one per item.
    InspectorView::setPhotoSection(
        [](AppModel& model, const QUuid&, QWidget* parent) { return new InspectorPhotoSection(model, parent); });
    // The sheet needs a window's own presentations and model, so it has to wait until there is a
    // window.
    QObject::connect(&app, &KestrelcutApp::windowShown, &app, [](MainWindow& window) {
        CropPhotoSheet::addTo(window.presentations(), window.model());
    });
}

} // namespace kc::PhotoViews
