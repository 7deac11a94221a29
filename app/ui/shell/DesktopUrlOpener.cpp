/*
 * Passes each address to Qt's desktop services, without reporting the outcome.
 */
#include "app/ui/shell/DesktopUrlOpener.h"

#include <QDesktopServices>

namespace kc {

void DesktopUrlOpener::open(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

} // namespace kc
