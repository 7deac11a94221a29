#include "app/model/core/AppModel.h"

#include "LaserCore/profiles/MachineCatalogue.h"
#include "LaserCore/machine/ProfileFitting.h"
#include "app/model/lasers/MaterialPresets.h"

#include <algorithm>
#include <map>

namespace kc {

namespace {

// The material test grid names its layers after their settings ("40% @ 3000"); a material never
// changes them.
bool isMaterialTest(const Document& design)
{
    return std::any_of(design.layers.begin(), design.layers.end(),
                       [](const Layer& layer) { return layer.name.contains(QLatin1String("% @ ")); });
}

bool isGuide(const Layer& layer)
{
    return layer.mode == LayerMode::line && layer.name == QLatin1String("Guide");
}

bool isOutline(const Layer& layer)
{
    return layer.mode == LayerMode::line && layer.name == QLatin1String("Outline");
}

// The (power, speed) pairs a layer of `mode` starts with on this machine for any of its modules
// (or 7 W), or on the generic machine: a layer holding one of them was never changed by the user.
std::vector<ProfileFitting::StartingSettings> untouchedSettings(const MachineProfile& profile, LayerMode mode)
{
    std::vector<double> wattages = MachineCatalogue::laserWattsChoices(profile.id).value_or(std::vector<double>{});
    wattages.push_back(7);
    std::vector<ProfileFitting::StartingSettings> settings;
    for (const double watts : wattages)
        settings.push_back(ProfileFitting::startingSettings(ProfileFitting::withLaser(profile, watts), mode));
    settings.push_back(ProfileFitting::startingSettings(MachineProfile::genericGRBL(), mode));
    return settings;
}

// Layers still at a starting setting take the current laser's; the others keep the user's.
Document withStartingSettingsRefreshed(Document design, const MachineProfile& profile)
{
    std::map<LayerMode, std::vector<ProfileFitting::StartingSettings>> untouched;
    for (Layer& layer : design.layers) {
        if (isGuide(layer))
            continue;
        auto known = untouched.find(layer.mode);
        if (known == untouched.end())
            known = untouched.emplace(layer.mode, untouchedSettings(profile, layer.mode)).first;
        const ProfileFitting::StartingSettings held{layer.powerPercent, layer.speed};
        if (std::find(known->second.begin(), known->second.end(), held) == known->second.end())
            continue;
        const ProfileFitting::StartingSettings current = ProfileFitting::startingSettings(profile, layer.mode);
        layer.powerPercent = current.power;
        layer.speed = current.speed;
    }
    return design;
}

} // namespace

bool AppModel::holdsMaterialTest() const
{
    return isMaterialTest(document());
}

std::optional<Document> AppModel::withMaterialApplied(const Document& design) const
{
    if (isMaterialTest(design))
        return std::nullopt;
    if (!material_)
        return withStartingSettingsRefreshed(design, profile_);

    // Built on one copy and assigned once: one history step, and text on shapes is laid out on
    // the finished design.
    Document applied = design;
    for (Layer& layer : applied.layers) {
        if (isGuide(layer))
            continue;
        if (isOutline(layer)) {
            // Outlines are scored at engraving settings, once.
            if (const auto preset = MaterialPresets::materialPreset(*this, *material_, LayerMode::fill)) {
                layer.powerPercent = preset->powerPercent;
                layer.speed = preset->speed;
                layer.passes = 1;
            }
            continue;
        }
        if (const auto preset = MaterialPresets::materialPreset(*this, *material_, layer.mode))
            layer.apply(*preset);
    }
    const bool invert = MaterialPresets::chosenMaterialMarksLight(*this);
    for (JobItem& item : applied.items) {
        if (auto* picture = std::get_if<ImageContent>(&item.content))
            picture->adjustments.invert = invert;
    }
    return applied;
}

void AppModel::applyMaterial()
{
    if (std::optional<Document> applied = withMaterialApplied(document()))
        setDocument(std::move(*applied));
}

void AppModel::refreshStartingSettings()
{
    setDocument(withStartingSettingsRefreshed(document(), profile_));
}

} // namespace kc
