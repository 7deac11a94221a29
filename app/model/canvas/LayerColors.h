#pragma once

#include "LaserCore/document/Layer.h"

#include <QColor>
#include <QHash>
#include <QUuid>

#include <optional>
#include <vector>

// The colour each burn layer is shown in, worked out from the design's layers whenever it is
// asked for (it is not stored in the design): the first layer of each burn mode has that mode's
// usual colour and every further layer a palette colour not taken yet.
namespace kc::LayerColors {

inline constexpr int paletteSize = 20;

// The fixed palette, opaque sRGB.
const std::vector<QColor>& palette();

// Each layer's colour, by identifier.
QHash<QUuid, QColor> assignLayerColors(const std::vector<Layer>& layers);

// The colour of `layer` among `layers`; blue with no layer, the mode's usual colour for a layer
// not in the list.
QColor layerColor(const std::optional<Layer>& layer, const std::vector<Layer>& layers);

} // namespace kc::LayerColors
