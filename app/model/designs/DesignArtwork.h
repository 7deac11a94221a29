#pragma once

#include "app/model/editing/ResourceLookup.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace kc {

// The shell's artwork that generated designs carry: the mascot drawing, read each time a design
// needs it, and the detailed sample picture, read once for the whole process.
struct DesignArtwork {
    static inline const QString mascotResource = QStringLiteral("KestrelcutMascot.svg");
    static inline const QString sampleResource = QStringLiteral("KestrelcutDetailed.png");

    ResourceLookup resources;
    // The sample picture; nothing when it is missing or does not read as a picture.
    std::function<std::optional<QByteArray>()> samplePicture;

    // The application's resources. The sample is read on first use and kept (also when it is
    // missing), once even when first asked for from two threads.
    static DesignArtwork application();
    // Everything through `resources`, the sample read again on every use: for tests, which hand
    // missing or broken artwork.
    static DesignArtwork from(ResourceLookup resources);

    std::optional<QByteArray> mascot() const { return resources.read(mascotResource); }
};

} // namespace kc
