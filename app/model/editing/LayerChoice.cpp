/*
 * Finds or creates the layer that items of a mode go on, and sets layers' power and speed for the
 * current laser. A lookup takes the first layer of the mode, passing over two reserved line
 * layers, and only when it finds none is a new layer built and appended. One form of the lookup
 * changes a caller's working copy and leaves storing it to the caller; the other stores the new
 * layer in the model at once.
 */
#include "app/model/editing/LayerChoice.h"

#include "LaserCore/machine/ProfileFitting.h"
#include "app/model/core/AppModel.h"
#include "app/model/lasers/MaterialPresets.h"

#include <algorithm>

namespace kc {

namespace {

// The mode counts as well as the name, so a fill layer called "Guide" is treated like any other
// fill layer.
bool isNamed(const Layer& layer, QLatin1String name)
{
    return layer.mode == LayerMode::line && layer.name == name;
}

QString modeName(LayerMode mode)
{
    switch (mode) {
    case LayerMode::line:
        return QStringLiteral("Cut");
    case LayerMode::fill:
        return QStringLiteral("Engrave");
    case LayerMode::image:
        return QStringLiteral("Photo");
    }
    return {};
}

} // namespace

LayerChoice::LayerChoice(AppModel& model)
    : model_(model)
{
}

std::optional<QUuid> LayerChoice::firstLayerID(const Document& design, LayerMode mode)
{
    for (const Layer& layer : design.layers) {
        if (layer.mode != mode)
            continue;
        if (isNamed(layer, QLatin1String("Outline")) || isNamed(layer, QLatin1String("Guide")))
            continue;
        return layer.id;
    }
    return std::nullopt;
}

Layer LayerChoice::newLayer(const AppModel& model, const Document& design, LayerMode mode)
{
    // Every layer of the mode counts, "Guide" and "Outline" included, so the name never repeats
    // one of those the count covers.
    const auto sameMode = std::count_if(design.layers.begin(), design.layers.end(),
                                        [&](const Layer& layer) { return layer.mode == mode; });
    Layer layer; // passes 1, enabled, 0.1 mm, Stucki, threshold 128, bidirectional
    layer.id = QUuid::createUuid();
    // In a design whose only line layers are "Guide" and "Outline" the count is 2, so the first
    // cut layer is called "Cut 3".
    layer.name = modeName(mode) + u' ' + QString::number(sameMode + 1);
    layer.mode = mode;
    const ProfileFitting::StartingSettings start = ProfileFitting::startingSettings(model.profile(), mode);
    layer.powerPercent = start.power;
    layer.speed = start.speed;
    if (model.material()) {
        // Applied after the starting settings, which therefore remain in force when the material
        // has no preset for this mode.
        if (const auto preset = MaterialPresets::materialPreset(model, *model.material(), mode))
            layer.apply(*preset);
    }
    return layer;
}

QUuid LayerChoice::layerID(const AppModel& model, Document& design, LayerMode mode)
{
    if (const std::optional<QUuid> found = firstLayerID(design, mode))
        return *found;
    design.layers.push_back(newLayer(model, design, mode));
    return design.layers.back().id;
}

QUuid LayerChoice::layerID(LayerMode mode)
{
    if (const std::optional<QUuid> found = firstLayerID(model_.document(), mode))
        return *found;
    addLayer(mode);
    // Relies on addLayer appending at the end: a layer inserted anywhere else would make this
    // return the wrong identifier.
    return model_.document().layers.back().id;
}

// Does no lookup, so each call adds a layer even when the mode already has one.
void LayerChoice::addLayer(LayerMode mode)
{
    Document design = model_.documentToEdit();
    design.layers.push_back(newLayer(model_, design, mode));
    model_.setDocument(std::move(design));
}

void LayerChoice::adaptLayersToLaser()
{
    if (model_.document().usesYourSettings != true)
        return;
    // The material takes over completely here: neither the starting settings nor the console note
    // below are used.
    if (model_.material()) {
        model_.applyMaterial();
        return;
    }
    const MachineProfile& profile = model_.profile();
    Document design = model_.documentToEdit();
    for (Layer& layer : design.layers) {
        // Guide layers keep the power and speed they were opened with.
        if (isNamed(layer, QLatin1String("Guide")))
            continue;
        const bool outline = isNamed(layer, QLatin1String("Outline"));
        // An "Outline" layer is a line layer but gets the fill settings and a single pass; other
        // layers go by their own mode and keep their passes.
        const ProfileFitting::StartingSettings start =
            ProfileFitting::startingSettings(profile, outline ? LayerMode::fill : layer.mode);
        layer.powerPercent = start.power;
        layer.speed = start.speed;
        if (outline)
            layer.passes = 1;
    }
    const AppModel::Batch batch(model_);
    model_.setDocument(std::move(design));
    model_.log(QStringLiteral("Opened a Kestrelcut project: its layers are set for your ") + profile.displayName +
               QStringLiteral(". Pick your material to set the power and speed for it."));
}

} // namespace kc
