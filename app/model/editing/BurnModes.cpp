#include "app/model/editing/BurnModes.h"

#include "app/model/core/AppModel.h"
#include "app/model/editing/LayerChoice.h"
#include "app/model/editing/Selection.h"
#include "app/model/lasers/MaterialPresets.h"

#include <algorithm>

namespace kc {

namespace {

const QString guideName = QStringLiteral("Guide");
const QString outlineName = QStringLiteral("Outline");

std::optional<QUuid> firstLineLayerNamed(const Document& design, const QString& name)
{
    for (const Layer& layer : design.layers) {
        if (layer.mode == LayerMode::line && layer.name == name)
            return layer.id;
    }
    return std::nullopt;
}

// A line layer of the burn-as table: scored outlines (60 %, 3000 mm/min) or guides, which are
// switched off at 0 % so nothing on them ever burns.
Layer namedLineLayer(const QString& name, double power, double speed, bool enabled)
{
    Layer layer;
    layer.id = QUuid::createUuid();
    layer.name = name;
    layer.mode = LayerMode::line;
    layer.powerPercent = power;
    layer.speed = speed;
    layer.enabled = enabled;
    return layer;
}

} // namespace

BurnModes::BurnModes(AppModel& model)
    : model_(model)
{
}

std::optional<BurnAs> BurnModes::burnAs(const Document& design, const JobItem& item)
{
    const Layer* layer = design.findLayer(item.layerID);
    if (!layer)
        return std::nullopt;
    switch (layer->mode) {
    case LayerMode::fill:
        return BurnAs::fill;
    case LayerMode::image:
        return std::nullopt;
    case LayerMode::line:
        if (layer->name == guideName)
            return BurnAs::guide;
        if (layer->name == outlineName)
            return BurnAs::outline;
        return BurnAs::cut;
    }
    return std::nullopt;
}

QUuid BurnModes::layerForBurnAs(const AppModel& model, Document& design, BurnAs choice)
{
    switch (choice) {
    case BurnAs::fill:
        return LayerChoice::layerID(model, design, LayerMode::fill);
    case BurnAs::cut:
        return LayerChoice::layerID(model, design, LayerMode::line);
    case BurnAs::outline: {
        if (const std::optional<QUuid> found = firstLineLayerNamed(design, outlineName))
            return *found;
        Layer layer = namedLineLayer(outlineName, 60, 3000, true);
        // Outlines score at the material's engraving settings.
        if (model.material()) {
            if (const auto preset = MaterialPresets::materialPreset(model, *model.material(), LayerMode::fill)) {
                layer.powerPercent = preset->powerPercent;
                layer.speed = preset->speed;
            }
        }
        design.layers.push_back(std::move(layer));
        return design.layers.back().id;
    }
    case BurnAs::guide:
        if (const std::optional<QUuid> found = firstLineLayerNamed(design, guideName))
            return *found;
        design.layers.push_back(namedLineLayer(guideName, 0, 3000, false));
        return design.layers.back().id;
    }
    return {};
}

QUuid BurnModes::layerForBurnAs(BurnAs choice)
{
    Document design = model_.documentToEdit();
    const QUuid id = layerForBurnAs(model_, design, choice);
    if (design.layers.size() != model_.document().layers.size())
        model_.setDocument(std::move(design));
    return id;
}

void BurnModes::setBurnAs(BurnAs choice)
{
    Document design = model_.documentToEdit();
    const QUuid layerID = layerForBurnAs(model_, design, choice);
    if (model_.selection()) {
        const auto item = std::find_if(design.items.begin(), design.items.end(),
                                       [&](const JobItem& held) { return held.id == *model_.selection(); });
        if (item != design.items.end())
            item->layerID = layerID;
    }
    model_.setDocument(std::move(design));
}

void BurnModes::deleteLayer(const QUuid& layerID)
{
    const Document& current = model_.document();
    if (current.layers.size() < 2)
        return;
    const Layer* deleted = current.findLayer(layerID);
    if (!deleted)
        return;
    const Layer* receiving = nullptr;
    for (const Layer& layer : current.layers) {
        if (layer.id != layerID && layer.mode == deleted->mode) {
            receiving = &layer;
            break;
        }
    }
    if (!receiving) {
        for (const Layer& layer : current.layers) {
            if (layer.id != layerID) {
                receiving = &layer;
                break;
            }
        }
    }
    // Every layer carrying the deleted id goes; when they were all of the design's layers there
    // is no other to take the items and the design stays as it is.
    if (!receiving)
        return;
    const QUuid receivingID = receiving->id;

    Document design = current;
    for (JobItem& item : design.items) {
        if (item.layerID == layerID)
            item.layerID = receivingID;
    }
    std::erase_if(design.layers, [&](const Layer& layer) { return layer.id == layerID; });
    model_.setDocument(std::move(design));
}

} // namespace kc
