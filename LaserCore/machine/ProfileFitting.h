#pragma once

#include "LaserCore/document/LayerMode.h"
#include "LaserCore/machine/GrblSettings.h"
#include "LaserCore/profiles/MachineProfile.h"

#include <QStringView>

#include <optional>

namespace kc {

// A built-in profile describes a machine as sold; these fit it to the machine on the desk: its
// controller's settings and the laser module fitted. All are pure.
namespace ProfileFitting {

// Power and speed for a new layer when no material is chosen.
struct StartingSettings {
    double power = 0; // %
    double speed = 0; // mm/min

    bool operator==(const StartingSettings&) const = default;
};

// The built-in machine whose identifier occurs in the controller's "$I" reply (any case), as
// built; none when no identifier occurs.
std::optional<MachineProfile> match(QStringView buildInfo);

// The profile with the controller's work area, full-power S value, homing and acceleration, a
// feed limit never above the controller's and its presets capped to it. A V3 whose travel is
// 300 mm or more is the N6 that takes the V3's modules.
MachineProfile applying(const MachineProfile& profile, const GrblSettings& settings);

// The profile with the presets for a module of `watts` (1064 for the infrared module), capped
// to its feed limit.
MachineProfile withLaser(const MachineProfile& profile, double watts);

StartingSettings startingSettings(const MachineProfile& profile, LayerMode mode);

} // namespace ProfileFitting

} // namespace kc
