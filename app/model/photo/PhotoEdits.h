#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>

namespace kc {

// What the model remembers about a picture item whose background removal or laser-ready variant
// was switched on. Every variant is made from the first picture, never from an earlier variant,
// and computed variants are kept so that switching a flag off and on again costs nothing.
struct PhotoEdits {
    QByteArray original; // the item's picture when the record was made
    QString baseName;    // the item's name when the record was made
    std::optional<QByteArray> cutout; // the picture without its background, once computed
    bool backgroundRemoved = false;   // the item shows the cut-out
    bool laserReady = false;          // the item shows the laser-ready variant
    std::map<bool, QByteArray> enhanced; // laser-ready variants, keyed by "made from the cut-out"

    bool operator==(const PhotoEdits&) const = default;

    // A fresh record for an item's current picture and name: no variant, both switches off.
    static PhotoEdits startingFrom(const QByteArray& picture, const QString& name);

    // The picture the two switches choose; nothing while a variant they need is not computed.
    std::optional<QByteArray> shownPicture() const;

    // baseName, then " (cut out)" and " (laser-ready)" for the switches that are on.
    QString shownName() const;
};

} // namespace kc
