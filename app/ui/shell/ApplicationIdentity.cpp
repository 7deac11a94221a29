/*
 * Registers the application's names and version with Qt's process-wide state, and reports version
 * and build from the same build-time macros.
 */
#include "app/ui/shell/ApplicationIdentity.h"

#include <QGuiApplication>

namespace kc {

void applyApplicationIdentity()
{
    // QSettings and QStandardPaths derive default locations from these two names, so changing
    // either orphans existing user data.
    QCoreApplication::setOrganizationName(QStringLiteral("kestrelcut"));
    QCoreApplication::setApplicationName(QStringLiteral("kestrelcut"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Kestrelcut"));
    QGuiApplication::setDesktopFileName(QStringLiteral("kestrelcut"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KC_APP_VERSION));
}

AppVersion applicationVersion()
{
    const QString version = QStringLiteral(KC_APP_VERSION);
    const QString build = QStringLiteral(KC_APP_BUILD);
    // An empty macro becomes nullopt, so a present value is never blank.
    return AppVersion{version.isEmpty() ? std::nullopt : std::optional<QString>(version),
                      build.isEmpty() ? std::nullopt : std::optional<QString>(build)};
}

} // namespace kc
