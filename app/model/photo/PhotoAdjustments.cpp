/*
 * Reads and changes the tone settings of the selected picture and the dithering and threshold of a
 * layer. Picture settings go through a copy of the selected item that is written back via
 * `Selection`; layer settings go through an editable copy of the document that is set back whole.
 * Without a matching item or layer, nothing is written.
 */
#include "app/model/photo/PhotoAdjustments.h"

#include "LaserCore/base/Rounding.h"
#include "app/model/core/AppModel.h"
#include "app/model/editing/Selection.h"

#include <cmath>

namespace kc {

std::optional<ImageAdjustments> PhotoAdjustments::selectedAdjustments(const AppModel& model)
{
    const std::optional<JobItem> item = Selection::selectedItem(model);
    if (!item)
        return std::nullopt;
    const auto* image = std::get_if<ImageContent>(&item->content);
    if (!image)
        return std::nullopt;
    return image->adjustments;
}

std::optional<DitherMethod> PhotoAdjustments::selectedPictureDither(const AppModel& model)
{
    const std::optional<JobItem> item = Selection::selectedItem(model);
    if (!item || !std::holds_alternative<ImageContent>(item->content))
        return std::nullopt;
    const std::optional<Layer> layer = model.document().layer(item->layerID);
    if (!layer)
        return std::nullopt;
    return layer->dither;
}

// Shared path of the slider and the reset: `change` edits a local copy, which has no effect on the
// design until `setSelectedItem` stores it.
void PhotoAdjustments::writeAdjustments(const std::function<void(ImageAdjustments&)>& change)
{
    std::optional<JobItem> item = Selection::selectedItem(model_);
    if (!item)
        return;
    auto* image = std::get_if<ImageContent>(&item->content);
    if (!image)
        return;
    change(image->adjustments);
    Selection(model_).setSelectedItem(item);
}

void PhotoAdjustments::setSelectedAdjustment(double value, const Setter& apply)
{
    writeAdjustments([&](ImageAdjustments& adjustments) { apply(adjustments, value); });
}

void PhotoAdjustments::resetSelectedAdjustments()
{
    writeAdjustments([](ImageAdjustments& adjustments) {
        adjustments.brightness = 0;
        adjustments.contrast = 0;
        adjustments.gamma = 1;
        adjustments.sharpen = 0;
    });
}

void PhotoAdjustments::setLayerThreshold(double value, const QUuid& layerID)
{
    // 127.9 becomes 127; a value that does not convert to an int leaves the layer as it was.
    const std::optional<int> threshold = checkedTruncate<int>(value);
    if (!threshold)
        return;
    Document document = model_.documentToEdit();
    for (Layer& layer : document.layers) {
        if (layer.id == layerID) {
            layer.threshold = *threshold;
            model_.setDocument(std::move(document));
            // `layer` refers into the document just moved away, so the loop must not go on.
            return;
        }
    }
}

// The method belongs to the layer, so other pictures on it change with the selected one.
void PhotoAdjustments::setSelectedPictureDither(DitherMethod method)
{
    const std::optional<JobItem> item = Selection::selectedItem(model_);
    if (!item)
        return;
    Document document = model_.documentToEdit();
    for (Layer& layer : document.layers) {
        if (layer.id == item->layerID) {
            layer.dither = method;
            model_.setDocument(std::move(document));
            return;
        }
    }
}

} // namespace kc
