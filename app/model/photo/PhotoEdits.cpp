/*
 * Works out which picture and name an item shows from its record's two switches; it computes no
 * variant itself.
 */
#include "app/model/photo/PhotoEdits.h"

namespace kc {

PhotoEdits PhotoEdits::startingFrom(const QByteArray& picture, const QString& name)
{
    PhotoEdits edits;
    edits.original = picture;
    edits.baseName = name;
    return edits;
}

std::optional<QByteArray> PhotoEdits::shownPicture() const
{
    std::optional<QByteArray> picture = original;
    if (backgroundRemoved)
        picture = cutout;
    // With the cut-out switched on but not yet computed, `picture` is empty here and stays empty,
    // even if `enhanced` holds something.
    if (picture && laserReady) {
        const auto variant = enhanced.find(backgroundRemoved);
        picture = variant == enhanced.end() ? std::nullopt : std::optional<QByteArray>(variant->second);
    }
    return picture;
}

QString PhotoEdits::shownName() const
{
    QString name = baseName;
    if (backgroundRemoved)
        name += QStringLiteral(" (cut out)");
    if (laserReady)
        name += QStringLiteral(" (laser-ready)");
    return name;
}

} // namespace kc
