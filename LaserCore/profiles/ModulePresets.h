#pragma once

#include "LaserCore/profiles/MaterialManual.h"
#include "LaserCore/profiles/MaterialPreset.h"

#include <QMap>
#include <QString>

#include <optional>
#include <vector>

namespace kc {

// Material presets derived for the power of the laser module that is fitted. Settings depend on
// the module, so they are not stored per machine but computed from the first maker's own tried
// settings, the makers' manual tables and the infrared module's list. The tables are built once,
// on first use; every list is a new value.
namespace ModulePresets {

// One row of the first maker's own table: a preset and the module watts it was tried with.
struct TableRow {
    double watts = 0;
    MaterialPreset preset;

    bool operator==(const TableRow&) const = default;
};

// A material for the 1064 nm infrared module, burned at full power.
struct InfraredSpeed {
    QString material;
    double speed = 0; // mm/min
};

// A material for the W2 with the infrared module.
struct InfraredSetting {
    QString material;
    double powerPercent = 0;
    double speed = 0; // mm/min
};

const std::vector<TableRow>& quorvaneTable();
const MaterialManual& h6Manual();
const MaterialManual& w2Manual();
const MaterialManual& s2Manual();
const MaterialManual& atomstackA5ProManual();
// Manual tables of other makers' built-in machines, by profile identifier.
const QMap<QString, MaterialManual>& atomstackManuals();
const std::vector<InfraredSpeed>& infraredSpeeds();
const std::vector<InfraredSetting>& w2Infrared();

// Puts the preset in place of the first one of the same material and mode (the list keeps its
// order), or appends it when there is none.
void upsert(std::vector<MaterialPreset>& list, const MaterialPreset& preset);

// The index of the candidate wattage nearest to `watts` by |ln(candidate / watts)|; of equally
// near candidates the earliest. Nothing when there are no candidates.
std::optional<std::size_t> nearestOnLogScale(const std::vector<double>& candidates, double watts);

// The first maker's V3 family: one preset per material and mode of its table.
std::vector<MaterialPreset> v3Materials(double watts);
// The V3 list for its 7 W module.
const std::vector<MaterialPreset>& quorvaneMaterials();
// The H6 and N6.
std::vector<MaterialPreset> h6Materials(double watts);
// The H6 and N6 editions that take the V3's modules: small modules keep the V3 settings.
std::vector<MaterialPreset> h6ModuleMaterials(double watts);
// A manual's settings on top of the V3 list, speeds limited to `fastest` mm/min.
std::vector<MaterialPreset> manualMaterials(const MaterialManual& manual, double watts, double fastest);
// The ACMER S2.
std::vector<MaterialPreset> s2Materials(double watts);
// The W2, with its own settings for the infrared module.
std::vector<MaterialPreset> w2Materials(double watts);
// The 1064 nm infrared module.
const std::vector<MaterialPreset>& infraredMaterials();

} // namespace ModulePresets

} // namespace kc
