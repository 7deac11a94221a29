#include "app/ui/shell/Artwork.h"

#include <QDir>

#include <mutex>

// Resources of a static library are registered by hand, by a function at global scope.
static void registerKestrelcutResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace kc::Artwork {

void registerResources()
{
    static std::once_flag once;
    std::call_once(once, registerKestrelcutResources);
}

QImage logo()
{
    registerResources();
    return QImage(logoPath);
}

QIcon applicationIcon()
{
    registerResources();
    QIcon icon(applicationIconPath);
    const QStringList sizes = QDir(QStringLiteral(":/appicon")).entryList({QStringLiteral("kestrelcut-*.png")});
    for (const QString& file : sizes)
        icon.addFile(QStringLiteral(":/appicon/") + file);
    return icon;
}

} // namespace kc::Artwork
