/*
 * Converts machine profiles and material presets to JSON objects and back. A profile nests its
 * presets through the preset functions, and both directions pass a path down with every nested
 * value so that the place in the document is known. The key texts are repeated in the writing and
 * the reading function of a record, so a renamed or added key has to change in both.
 */
#include "LaserCore/profiles/MachineProfileJson.h"

#include "LaserCore/document/DocumentJson.h"

#include <QJsonArray>

namespace kc::MachineProfileJson {

using namespace JsonFields;

namespace {

// An absent value leaves the key out altogether instead of writing null or 0; the reading side
// turns the missing key back into an empty optional.
void putOptionalNumber(QJsonObject& object, QStringView key, const std::optional<double>& value, const Path& at)
{
    if (value)
        object.insert(key, writeNumber(*value, at.key(key)));
}

} // namespace

QJsonObject toJson(const MachineProfile& profile, const Path& at)
{
    // QJsonObject keeps its keys sorted, so the order of these inserts does not affect the output.
    QJsonObject o;
    putOptionalNumber(o, u"acceleration", profile.acceleration, at);
    o.insert(u"displayName", profile.displayName);
    o.insert(u"focusGapMM", writeNumber(profile.focusGapMM, at.key(u"focusGapMM")));
    o.insert(u"id", profile.id);
    o.insert(u"identifiers", QJsonArray::fromStringList(profile.identifiers));
    // The infrared module goes out as the plain number 1064, like any other wattage.
    putOptionalNumber(o, u"laserWatts", profile.laserWatts, at);
    // The lambda picks the preset overload of toJson; the bare name would be ambiguous.
    o.insert(u"materials", writeList(profile.materials, at.key(u"materials"),
                                     [](const MaterialPreset& preset, const Path& p) { return toJson(preset, p); }));
    o.insert(u"maxFeed", writeNumber(profile.maxFeed, at.key(u"maxFeed")));
    o.insert(u"maxSpindle", writeNumber(profile.maxSpindle, at.key(u"maxSpindle")));
    o.insert(u"supportsHoming", profile.supportsHoming);
    o.insert(u"workHeight", writeNumber(profile.workHeight, at.key(u"workHeight")));
    o.insert(u"workWidth", writeNumber(profile.workWidth, at.key(u"workWidth")));
    return o;
}

QJsonObject toJson(const MaterialPreset& preset, const Path& at)
{
    QJsonObject o;
    putOptionalNumber(o, u"lineInterval", preset.lineInterval, at);
    o.insert(u"material", preset.material);
    o.insert(u"mode", LayerModes::rawValue(preset.mode));
    o.insert(u"passes", writeInteger(preset.passes));
    o.insert(u"powerPercent", writeNumber(preset.powerPercent, at.key(u"powerPercent")));
    o.insert(u"speed", writeNumber(preset.speed, at.key(u"speed")));
    o.insert(u"verified", preset.verified);
    return o;
}

MachineProfile readProfile(const QJsonValue& value, const Path& at)
{
    // A required key that is missing ends the whole read with an exception, so no half-filled
    // profile is returned. The defaults in the struct therefore do not stand in for missing keys.
    const ObjectReader r(value, at);
    MachineProfile profile;
    profile.id = r.required(u"id", readString);
    profile.displayName = r.required(u"displayName", readString);
    profile.workWidth = r.required(u"workWidth", readNumber);
    profile.workHeight = r.required(u"workHeight", readNumber);
    profile.maxSpindle = r.required(u"maxSpindle", readNumber);
    profile.supportsHoming = r.required(u"supportsHoming", readBoolean);
    profile.focusGapMM = r.required(u"focusGapMM", readNumber);
    profile.maxFeed = r.required(u"maxFeed", readNumber);
    const auto identifiers = r.required(u"identifiers", [](const QJsonValue& v, const Path& p) {
        return readList(v, p, readString);
    });
    // QStringList is built from the range because readList gives its own kind of list.
    profile.identifiers = QStringList(identifiers.begin(), identifiers.end());
    profile.materials = r.required(u"materials", [](const QJsonValue& v, const Path& p) {
        return readList(v, p, [](const QJsonValue& e, const Path& ep) { return readPreset(e, ep); });
    });
    // Having no wattage or acceleration is a valid state, so these two keys may be missing.
    profile.laserWatts = r.optional(u"laserWatts", readNumber);
    profile.acceleration = r.optional(u"acceleration", readNumber);
    return profile;
}

MaterialPreset readPreset(const QJsonValue& value, const Path& at)
{
    const ObjectReader r(value, at);
    MaterialPreset preset;
    preset.material = r.required(u"material", readString);
    preset.mode = r.required(u"mode", [](const QJsonValue& v, const Path& p) { return DocumentJson::readLayerMode(v, p); });
    preset.powerPercent = r.required(u"powerPercent", readNumber);
    preset.speed = r.required(u"speed", readNumber);
    preset.passes = r.required(u"passes", readInteger);
    preset.verified = r.required(u"verified", readBoolean);
    // A missing interval stays empty, which is different from 0: an empty one makes Layer::apply
    // keep the layer's spacing.
    preset.lineInterval = r.optional(u"lineInterval", readNumber);
    return preset;
}

} // namespace kc::MachineProfileJson
