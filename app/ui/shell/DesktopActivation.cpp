/*
 * Puts a launcher's activation token into this process's environment, on Wayland platforms only,
 * replacing the token set before.
 */
#include "app/ui/shell/DesktopActivation.h"

#include <QGuiApplication>

namespace kc::DesktopActivation {

void useToken(const QByteArray& token)
{
    if (token.isEmpty())
        return;
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        qputenv("XDG_ACTIVATION_TOKEN", token);
}

} // namespace kc::DesktopActivation
