#pragma once

#include "LaserCore/document/LayerMode.h"
#include "LaserCore/profiles/MachineProfile.h"
#include "LaserCore/profiles/MaterialPreset.h"
#include "app/model/lasers/SavedMaterial.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kc {

class AppModel;

// The material presets on offer for the laser fitted now: the user's own materials saved for
// this module power first, then the machine's built-in presets for every other material. The
// layer and material operations, the side panels and the saved presets all look presets up
// here, so a saved material always wins over a built-in one of the same name.
namespace MaterialPresets {

// The user's materials saved for exactly `watts` (a material saved for another module power is
// not on offer).
std::vector<const SavedMaterial*> savedFor(const std::vector<SavedMaterial>& saved, double watts);

// The presets of the materials saved for `watts`, in saved order, then the profile's presets of
// materials not among those.
std::vector<MaterialPreset> onOffer(const std::vector<SavedMaterial>& saved, double watts,
                                    const MachineProfile& profile);

// `materialPresets` of the model: the presets on offer for its laser.
std::vector<MaterialPreset> materialPresets(const AppModel& model);

// The first preset on offer with exactly this material name and mode.
std::optional<MaterialPreset> materialPreset(const AppModel& model, const QString& name, LayerMode mode);

// The names of the user's materials saved for the laser's module power, in saved order.
QStringList savedMaterialsForLaser(const AppModel& model);

// Whether `name` marks light rather than dark on this laser: a material saved for its module
// power decides by its own flag (the first of that name); otherwise the built-in list of
// light-marking materials does. No material marks nothing.
bool marksLight(const AppModel& model, const std::optional<QString>& name);

// The same for the chosen material: pictures on it burn as a negative.
bool chosenMaterialMarksLight(const AppModel& model);

} // namespace MaterialPresets

} // namespace kc
