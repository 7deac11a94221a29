#pragma once

#include "app/model/designs/DesignArtwork.h"

#include <QString>

#include <optional>

namespace kc {

class AppModel;

// Picking the material to burn on, and the test card: a small ready-made design (the mascot,
// shading, a gray-step wedge, swatches and labels) made for the chosen material and the fitted
// laser, centred on the work area. While a card is on the bed, picking another material makes
// the card again for it.
class MaterialChoice {
public:
    // The test card's gray wedge; a design holding an item of this name holds a test card.
    static inline const QString grayStepsName = QStringLiteral("Gray steps");

    // `model` must outlive this object.
    explicit MaterialChoice(AppModel& model, DesignArtwork artwork = DesignArtwork::application());

    // Sets the layers from the material (nothing: untouched layers follow the laser) and names
    // it in the console; with a test card on the bed, a named material rebuilds the card instead.
    void chooseMaterial(const std::optional<QString>& name);

    // Replaces the design with a test card for the material (a given name is chosen first;
    // nothing keeps the current choice), in one undo step, and clears the selection. The card is
    // a new design with no file yet. Artwork
    // that cannot be loaded leaves the design as it was and says so.
    void addTestCard(const std::optional<QString>& name);

private:
    AppModel& model_;
    DesignArtwork artwork_;
};

} // namespace kc
