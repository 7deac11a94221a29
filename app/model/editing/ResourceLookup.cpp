#include "app/model/editing/ResourceLookup.h"

#include <QFile>

namespace kc {

ResourceLookup ResourceLookup::application()
{
    return ResourceLookup([](const QString& name) -> std::optional<QByteArray> {
        QFile file(QStringLiteral(":/") + name);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    });
}

} // namespace kc
