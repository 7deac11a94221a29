#pragma once

#include "LaserCore/document/LayerMode.h"
#include "LaserCore/profiles/MaterialPreset.h"

#include <QString>

#include <optional>
#include <vector>

namespace kc {

class AppModel;

// The user's own materials as the model offers them: the design's layer settings taken as
// presets, and saving and deleting a material for the module power set now. What is on offer and
// which material marks light are in MaterialPresets.h, next to the built-in presets they merge with.
namespace MyMaterials {

// The design's settings as presets without a material name, one each for fill, line and image in
// that order (a mode without a layer gives none).
std::vector<MaterialPreset> layerPresets(const AppModel& model);

// The first enabled layer of that mode decides, else the first layer of it; line presets carry no
// line interval.
std::optional<MaterialPreset> layerPreset(const AppModel& model, LayerMode mode);

// Keeps the layer settings under the trimmed name for the current module power, in place of a
// material of that name and power, makes it the chosen material and notes it in the console. A
// name of white space only does nothing.
void saveMyMaterial(AppModel& model, const QString& name, bool marksLight);

// Removes the material of exactly that name at the current power; the chosen material is cleared
// when it was that name, the layers keep their settings.
void deleteMyMaterial(AppModel& model, const QString& name);

} // namespace MyMaterials

} // namespace kc
