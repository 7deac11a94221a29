#pragma once

#include "LaserCore/document/JsonFields.h"
#include "LaserCore/profiles/MachineProfile.h"

#include <QJsonObject>
#include <QJsonValue>

// The JSON form of machine profiles and material presets, as kept among the user's saved
// materials: one object per record keyed by the field names, absent optional values not written.
// Every other key is required on reading; unknown keys are ignored.
namespace kc::MachineProfileJson {

using JsonFields::Path;

QJsonObject toJson(const MachineProfile& profile, const Path& at = {});
QJsonObject toJson(const MaterialPreset& preset, const Path& at = {});

// Throw JsonFields::ReadError.
MachineProfile readProfile(const QJsonValue& value, const Path& at = {});
MaterialPreset readPreset(const QJsonValue& value, const Path& at = {});

} // namespace kc::MachineProfileJson
