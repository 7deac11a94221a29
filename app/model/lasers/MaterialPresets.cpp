/*
 * Answers which presets are on offer for the laser's module power by laying the user's saved
 * materials over the machine profile's. savedFor does the filtering by power, and the other
 * lookups build on it, so they agree on which saved materials count. Nothing is cached here: each
 * call asks the model again.
 */
#include "app/model/lasers/MaterialPresets.h"

#include "app/model/core/AppModel.h"

#include <QSet>

#include <algorithm>

namespace kc::MaterialPresets {

std::vector<const SavedMaterial*> savedFor(const std::vector<SavedMaterial>& saved, double watts)
{
    // The pointers lead into `saved`, so they hold only while that vector lives and is not
    // changed.
    std::vector<const SavedMaterial*> matching;
    for (const SavedMaterial& material : saved) {
        if (material.watts == watts)
            matching.push_back(&material);
    }
    return matching;
}

std::vector<MaterialPreset> onOffer(const std::vector<SavedMaterial>& saved, double watts,
                                    const MachineProfile& profile)
{
    std::vector<MaterialPreset> presets;
    QSet<QString> savedNames;
    for (const SavedMaterial* material : savedFor(saved, watts)) {
        // The name is noted even when the material has no presets, so it still hides the built-in
        // ones of that name.
        savedNames.insert(material->name);
        presets.insert(presets.end(), material->presets.begin(), material->presets.end());
    }
    std::copy_if(profile.materials.begin(), profile.materials.end(), std::back_inserter(presets),
                 [&](const MaterialPreset& preset) { return !savedNames.contains(preset.material); });
    return presets;
}

std::vector<MaterialPreset> materialPresets(const AppModel& model)
{
    return onOffer(model.myMaterials(), model.laserWatts(), model.profile());
}

std::optional<MaterialPreset> materialPreset(const AppModel& model, const QString& name, LayerMode mode)
{
    // The list is this call's own copy, so the match can be moved out of it.
    for (MaterialPreset& preset : materialPresets(model)) {
        if (preset.material == name && preset.mode == mode)
            return std::move(preset);
    }
    return std::nullopt;
}

QStringList savedMaterialsForLaser(const AppModel& model)
{
    QStringList names;
    for (const SavedMaterial* material : savedFor(model.myMaterials(), model.laserWatts()))
        names.append(material->name);
    return names;
}

bool marksLight(const AppModel& model, const std::optional<QString>& name)
{
    if (!name)
        return false;
    for (const SavedMaterial* material : savedFor(model.myMaterials(), model.laserWatts())) {
        // A saved flag of false also ends the search, so it overrules the built-in list.
        if (material->name == *name)
            return material->marksLight;
    }
    return MaterialPreset::lightMarking().contains(*name);
}

bool chosenMaterialMarksLight(const AppModel& model)
{
    return marksLight(model, model.material());
}

} // namespace kc::MaterialPresets
