#include "app/ui/photo/PhotoViews.h"

#include "app/model/photo/BackgroundRemover.h"
#include "app/model/photo/PictureJobs.h"
#include "app/ui/shell/KestrelcutApp.h"

namespace kc::PhotoViews {

void registerWith(KestrelcutApp& app)
{
    PictureJobs::of(app.model()).workers.remover = DownloadedBackgroundRemover::standard(app.defaults());
}

} // namespace kc::PhotoViews
