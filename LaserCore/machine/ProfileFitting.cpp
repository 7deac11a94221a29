#include "LaserCore/machine/ProfileFitting.h"

#include "LaserCore/profiles/MachineCatalogue.h"
#include "LaserCore/profiles/MakerModel.h"
#include "LaserCore/profiles/ModulePresets.h"

#include <algorithm>
#include <functional>

namespace kc::ProfileFitting {

namespace {

// The module power that the first maker's and the starting settings are written for.
constexpr double referenceWatts = 7;
// A V3 controller reporting this much travel drives the larger N6 frame.
constexpr double n6Travel = 300;

std::vector<MaterialPreset> cappedAll(std::vector<MaterialPreset> presets, double maxFeed)
{
    for (MaterialPreset& preset : presets)
        preset = preset.capped(maxFeed);
    return presets;
}

std::vector<MaterialPreset> presetsFor(const MachineProfile& profile, double watts)
{
    const QString& id = profile.id;
    for (const MachineProfile::MakerModel& model : MachineCatalogue::makerModels()) {
        if (model.id == id)
            return model.materials(watts);
    }
    const QMap<QString, MaterialManual>& manuals = ModulePresets::atomstackManuals();
    if (const auto manual = manuals.constFind(id); manual != manuals.constEnd())
        return ModulePresets::manualMaterials(*manual, watts, profile.maxFeed);
    // The W2 has its own infrared settings, so it comes before the general infrared list.
    if (id == QStringLiteral("quorvane-w2"))
        return ModulePresets::w2Materials(watts);
    if (watts == MachineProfile::infraredModule)
        return ModulePresets::infraredMaterials();
    if (id == QStringLiteral("quorvane-h6-modules") || id == QStringLiteral("quorvane-n6-modules"))
        return ModulePresets::h6ModuleMaterials(watts);
    if (id == QStringLiteral("quorvane-h6") || id == QStringLiteral("quorvane-n6"))
        return ModulePresets::h6Materials(watts);
    if (id == QStringLiteral("acmer-s2"))
        return ModulePresets::s2Materials(watts);
    if (id == QStringLiteral("quorvane-v3") || id == QStringLiteral("generic-grbl"))
        return ModulePresets::v3Materials(watts);
    return profile.materials;
}

} // namespace

std::optional<MachineProfile> match(QStringView buildInfo)
{
    const QString text = buildInfo.toString().toLower();
    // Where texts overlap the larger machines win: an H6 reply may mention the V3 as well.
    const std::reference_wrapper<const MachineProfile> candidates[] = {
        MachineCatalogue::quorvaneH6(),        MachineCatalogue::quorvaneN6(), MachineCatalogue::quorvaneH6Modules(),
        MachineCatalogue::quorvaneV3(),        MachineCatalogue::quorvaneW2(), MachineCatalogue::acmerS2(),
    };
    for (const MachineProfile& profile : candidates) {
        for (const QString& identifier : profile.identifiers) {
            if (text.contains(identifier.toLower()))
                return profile;
        }
    }
    return std::nullopt;
}

MachineProfile applying(const MachineProfile& profile, const GrblSettings& settings)
{
    MachineProfile fitted = profile;
    if (profile.id == QStringLiteral("quorvane-v3")
        && std::max(settings.maxTravelX().value_or(0), settings.maxTravelY().value_or(0)) >= n6Travel)
        fitted = MachineCatalogue::quorvaneN6Modules();

    if (const auto x = settings.maxTravelX(); x && *x > 0)
        fitted.workWidth = *x;
    if (const auto y = settings.maxTravelY(); y && *y > 0)
        fitted.workHeight = *y;
    if (const auto spindle = settings.maxSpindle(); spindle && *spindle > 0)
        fitted.maxSpindle = *spindle;
    if (const auto homing = settings.homingEnabled())
        fitted.supportsHoming = *homing;
    if (const auto acceleration = settings.acceleration(); acceleration && *acceleration > 0)
        fitted.acceleration = *acceleration;
    // The feed limit is only ever lowered: the machine's own limit may be below the controller's.
    if (const auto rate = settings.maxRate(); rate && *rate < fitted.maxFeed)
        fitted.maxFeed = *rate;
    fitted.materials = cappedAll(std::move(fitted.materials), fitted.maxFeed);
    return fitted;
}

MachineProfile withLaser(const MachineProfile& profile, double watts)
{
    MachineProfile fitted = profile;
    fitted.materials = cappedAll(presetsFor(profile, watts), profile.maxFeed);
    fitted.laserWatts = watts;
    return fitted;
}

StartingSettings startingSettings(const MachineProfile& profile, LayerMode mode)
{
    const bool line = mode == LayerMode::line;
    const StartingSettings base = line ? StartingSettings{80, 1500} : StartingSettings{60, 3000};
    if (!profile.laserWatts || MachineProfile::isInfrared(profile.laserWatts))
        return base;
    const MaterialPreset converted = MaterialPreset{QString(), mode, base.power, base.speed, 1, false, std::nullopt}
                                         .scaled(referenceWatts, *profile.laserWatts, profile.maxFeed);
    return StartingSettings{converted.powerPercent, converted.speed};
}

} // namespace kc::ProfileFitting
