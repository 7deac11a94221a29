#pragma once

#include "LaserCore/profiles/MachineProfile.h"
#include "LaserCore/profiles/MakerModel.h"

#include <QString>

#include <optional>
#include <vector>

namespace kc {

// The machines the system ships with: the first maker's machines, the ACMER S2 and the
// Atomstack A5 Pro as full profiles, and the catalogue of other makers' models. Everything here
// is built once, on first use, and never changes.
namespace MachineCatalogue {

const MachineProfile& quorvaneV3();
const MachineProfile& quorvaneW2();
const MachineProfile& quorvaneH6Modules(); // the H6 that takes the V3's modules
const MachineProfile& quorvaneH6();        // the 22 W edition
const MachineProfile& quorvaneN6Modules(); // recognised by its bed size, not its build information
const MachineProfile& quorvaneN6();
const MachineProfile& acmerS2();
const MachineProfile& atomstackA5Pro();

const std::vector<MachineProfile::MakerModel>& makerModels();

// Machines that recognise themselves, in the order the laser picker shows them.
const std::vector<MachineProfile>& known();
// Machines the owner has to name: the A5 Pro, then one per catalogue model.
const std::vector<MachineProfile>& pickedByOwner();
// `known` followed by `pickedByOwner`; the generic profile is not among them.
const std::vector<MachineProfile>& pickable();
// The first pickable profile with exactly this identifier.
std::optional<MachineProfile> pickable(const QString& id);

// Machines the owner picks whose published bed is this size in either orientation, 5 mm either
// way; for a controller that reports its travel but does not name itself.
std::vector<MachineProfile> looksLike(double width, double height);
// False only for a catalogue model whose maker does not publish its bed.
bool bedIsPublished(const QString& id);
// The module powers the owner may choose for the machine; none when there is no choice.
std::optional<std::vector<double>> laserWattsChoices(const QString& id);
// The V3's modules: 3, 7 and 12 W and the infrared module.
const std::vector<double>& quorvaneV3LaserWatts();

} // namespace MachineCatalogue

} // namespace kc
