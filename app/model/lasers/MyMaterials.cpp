/*
 * Turns the document's layer settings into presets and keeps them in the model's list of saved
 * materials. Saving collects one preset per mode through layerPresets, stamps the material name on
 * them and replaces the entry of the same name and power. Saving and deleting both work on a copy
 * of the list and hand it back through setMyMaterials, then adjust the chosen material and log a
 * line.
 */
#include "app/model/lasers/MyMaterials.h"

#include "LaserCore/profiles/MachineProfile.h"
#include "app/model/core/AppModel.h"

#include <algorithm>

namespace kc::MyMaterials {

namespace {

constexpr LayerMode presetModes[] = {LayerMode::fill, LayerMode::line, LayerMode::image};

QString trimmed(const QString& name)
{
    // QString::trimmed drops every white space and line break at both ends.
    return name.trimmed();
}

} // namespace

std::optional<MaterialPreset> layerPreset(const AppModel& model, LayerMode mode)
{
    const Layer* chosen = nullptr;
    for (const Layer& layer : model.document().layers) {
        if (layer.mode != mode)
            continue;
        if (layer.enabled) {
            // An enabled layer ends the search, while a disabled one is only remembered as a
            // fallback. With a disabled fill layer followed by an enabled one, the second is
            // taken.
            chosen = &layer;
            break;
        }
        if (!chosen)
            chosen = &layer;
    }
    if (!chosen)
        return std::nullopt;
    MaterialPreset preset;
    preset.mode = mode;
    preset.powerPercent = chosen->powerPercent;
    preset.speed = chosen->speed;
    preset.passes = chosen->passes;
    preset.verified = true;
    if (mode != LayerMode::line)
        preset.lineInterval = chosen->lineInterval;
    return preset;
}

std::vector<MaterialPreset> layerPresets(const AppModel& model)
{
    std::vector<MaterialPreset> presets;
    for (LayerMode mode : presetModes) {
        if (auto preset = layerPreset(model, mode))
            presets.push_back(std::move(*preset));
    }
    return presets;
}

void saveMyMaterial(AppModel& model, const QString& name, bool marksLight)
{
    const QString material = trimmed(name);
    if (material.isEmpty())
        return;
    // A document without layers in these modes gives an empty list, and the material is still
    // saved.
    std::vector<MaterialPreset> presets = layerPresets(model);
    for (MaterialPreset& preset : presets)
        preset.material = material;

    const double watts = model.laserWatts();
    SavedMaterials kept = model.myMaterials();
    // Both parts must match, so the same name saved at another power stays. The new entry goes to
    // the end, which moves a material saved again to the last place.
    std::erase_if(kept, [&](const SavedMaterial& saved) { return saved.name == material && saved.watts == watts; });
    model.setMyMaterials(kept);
    kept.push_back(SavedMaterial{material, watts, marksLight, std::move(presets)});
    model.setMyMaterials(std::move(kept));

    // The list is set before the choice, so a lookup of the chosen name already finds the new
    // entry.
    model.setMaterial(material);
    model.log(QStringLiteral("Saved “") + material + QStringLiteral("” with your settings for the ")
              + MachineProfile::moduleLabel(watts) + QStringLiteral(" laser."));
}

void deleteMyMaterial(AppModel& model, const QString& name)
{
    const double watts = model.laserWatts();
    SavedMaterials kept = model.myMaterials();
    std::erase_if(kept, [&](const SavedMaterial& saved) { return saved.name == name && saved.watts == watts; });
    model.setMyMaterials(std::move(kept));
    // The choice is cleared by name alone, even when the list held no entry to erase.
    if (model.material() == name)
        model.setMaterial(std::nullopt);
    model.log(QStringLiteral("Deleted your preset “") + name + QStringLiteral("”."));
}

} // namespace kc::MyMaterials
