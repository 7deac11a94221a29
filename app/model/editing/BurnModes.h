#pragma once

#include "LaserCore/document/Document.h"
#include "app/model/editing/BurnAs.h"

#include <QUuid>

#include <optional>

namespace kc {

class AppModel;

// How an item burns is read from its layer (fill layer: fill; line layer "Guide": guide,
// "Outline": outline, any other: cut; picture layer: no choice), and choosing it moves the item
// onto a layer of that kind, added when the design has none. Deleting a layer hands its items to
// another.
class BurnModes {
public:
    // `model` must outlive this object.
    explicit BurnModes(AppModel& model);

    // Nothing for an item whose layer is missing or burns pictures.
    static std::optional<BurnAs> burnAs(const Document& design, const JobItem& item);

    // The layer that burns as `choice` in `design`, appended to it when there is none.
    static QUuid layerForBurnAs(const AppModel& model, Document& design, BurnAs choice);

    // The same on the model's design.
    QUuid layerForBurnAs(BurnAs choice);

    // Finds (or adds) the layer first, then moves the selected item onto it; one change of the
    // design.
    void setBurnAs(BurnAs choice);

    // Moves the layer's items to the first other layer of its mode (else the first other layer)
    // and removes it; the last layer of a design stays.
    void deleteLayer(const QUuid& layerID);

private:
    AppModel& model_;
};

} // namespace kc
