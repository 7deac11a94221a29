/*
 * Passes the application to four registration calls in turn, so that one call by the caller covers
 * the toolbar items and three views.
 */
#include "app/ui/shell/MainWindowViews.h"

#include "app/ui/machine/BannerStack.h"
#include "app/ui/photo/TraceProgress.h"
#include "app/ui/shell/EmptyCanvas.h"
#include "app/ui/shell/MainToolbar.h"

namespace kc::MainWindowViews {

void registerWith(KestrelcutApp& app)
{
    MainToolbar::registerItems(app);
    BannerStack::registerWith(app);
    StartOverlay::registerWith(app);
    TraceProgress::registerWith(app);
}

} // namespace kc::MainWindowViews
