#pragma once

#include "LaserCore/document/Document.h"
#include "LaserCore/document/Layer.h"
#include "LaserCore/document/LayerMode.h"

#include <QUuid>

#include <optional>

namespace kc {

class AppModel;

// The layers items land on: the first layer of a mode and a new layer of a mode, set up for the
// current laser and chosen material, and the adaptation of an opened design that asks for the
// user's own settings.
//
// "Guide" and "Outline" line layers are never taken as the cut layer.
class LayerChoice {
public:
    // `model` must outlive this object.
    explicit LayerChoice(AppModel& model);

    // The first layer of `mode` (for lines, the first that is neither "Guide" nor "Outline");
    // nothing when the design has none.
    static std::optional<QUuid> firstLayerID(const Document& design, LayerMode mode);

    // A new layer of `mode` for `design`: named after its mode and the number of layers of that
    // mode it would make ("Cut 3"), at the laser's starting settings or the chosen material's.
    static Layer newLayer(const AppModel& model, const Document& design, LayerMode mode);

    // The layer an item of `mode` goes on in `design`, a new one appended when it has none. For
    // commands that build their change on a working copy and assign it once.
    static QUuid layerID(const AppModel& model, Document& design, LayerMode mode);

    // The same on the model's design; adding the layer is a change of the design.
    QUuid layerID(LayerMode mode);
    void addLayer(LayerMode mode);

    // For a design that asks for the user's own settings: the chosen material's settings, or
    // with none the laser's starting settings per mode, noted in the console. Other designs are
    // left alone.
    void adaptLayersToLaser();

private:
    AppModel& model_;
};

} // namespace kc
