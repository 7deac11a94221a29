#include "app/ui/shell/ApplicationIdentity.h"

#include <QGuiApplication>

namespace kc {

void applyApplicationIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("kestrelcut"));
    QCoreApplication::setApplicationName(QStringLiteral("kestrelcut"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Kestrelcut"));
    QGuiApplication::setDesktopFileName(QStringLiteral("kestrelcut"));
}

} // namespace kc
