#pragma once

#include "LaserCore/profiles/MaterialPreset.h"
#include "app/model/core/Defaults.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace kc {

// A material of the user's own: the burn settings of a design's layers, kept under a name for the
// module power that was set when it was saved. Name and power together identify it.
struct SavedMaterial {
    QString name;
    double watts = 0; // module power; 1064 stands for the 1 W infrared module
    bool marksLight = false; // marks light rather than dark, so pictures burn as a negative
    std::vector<MaterialPreset> presets; // at most one per layer mode: fill, line, image

    bool operator==(const SavedMaterial&) const = default;
};

size_t qHash(const SavedMaterial& material, size_t seed = 0) noexcept;

// The preferences key that holds the user's materials, oldest first, as JSON data.
inline const QString savedMaterialsKey = QStringLiteral("myMaterials");

// The JSON form: an array of objects with all four fields, the presets in their own JSON form.
// Nothing when a number has no JSON form.
std::optional<QByteArray> encodeSavedMaterials(const std::vector<SavedMaterial>& materials);
// Nothing when the data is not JSON or a record lacks one of its fields.
std::optional<std::vector<SavedMaterial>> decodeSavedMaterials(const QByteArray& data);

// The stored list; empty when it is missing or unreadable. The stored value is left as it was, so
// an unreadable list stays until the user's next change of the list replaces it.
std::vector<SavedMaterial> loadSavedMaterials(const Defaults& defaults);

// Writes the whole list. A list that cannot be encoded is not written and the stored one stays;
// the result says whether it was written.
bool saveSavedMaterials(Defaults& defaults, const std::vector<SavedMaterial>& materials);

} // namespace kc
