/*
 * Converts the user's materials to and from compact JSON and keeps them in the preferences under
 * one key. Loading runs from the stored bytes through decodeSavedMaterials and readSavedMaterial
 * to the preset reader; saving takes the opposite way through toJson. The JSON helpers report
 * trouble by throwing, and the encode and decode functions turn that into an empty optional, so
 * these errors do not reach their callers.
 */
#include "app/model/lasers/SavedMaterial.h"

#include "LaserCore/document/JsonFields.h"
#include "LaserCore/profiles/MachineProfileJson.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace kc {

namespace {

using JsonFields::ObjectReader;
using JsonFields::Path;

QJsonObject toJson(const SavedMaterial& material, const Path& at)
{
    // The path grows with each key, so the helpers know which field they are working on.
    return QJsonObject{
        {"name", material.name},
        {"watts", JsonFields::writeNumber(material.watts, at.key(u"watts"))},
        {"marksLight", material.marksLight},
        {"presets", JsonFields::writeList(material.presets, at.key(u"presets"),
                                          [](const MaterialPreset& preset, const Path& path) {
                                              return MachineProfileJson::toJson(preset, path);
                                          })},
    };
}

SavedMaterial readSavedMaterial(const QJsonValue& value, const Path& at)
{
    // Fields are fetched by key, so their order in the stored object does not matter.
    const ObjectReader object(value, at);
    SavedMaterial material;
    material.name = object.required(u"name", JsonFields::readString);
    material.watts = object.required(u"watts", JsonFields::readNumber);
    material.marksLight = object.required(u"marksLight", JsonFields::readBoolean);
    material.presets = object.required(u"presets", [](const QJsonValue& presets, const Path& path) {
        return JsonFields::readList(presets, path, [](const QJsonValue& preset, const Path& presetPath) {
            return MachineProfileJson::readPreset(preset, presetPath);
        });
    });
    return material;
}

} // namespace

// Covers the same four fields that == compares, so equal materials hash alike. A field added to
// the struct can be left out here without breaking that, but one that == ignores must not be
// added. The presets are hashed in sequence, so their order counts, as it does for ==.
size_t qHash(const SavedMaterial& material, size_t seed) noexcept
{
    // Adding 0.0 hashes −0 like 0, as == compares them.
    seed = qHashMulti(seed, material.name, material.watts + 0.0, material.marksLight);
    return qHashRange(material.presets.begin(), material.presets.end(), seed);
}

std::optional<QByteArray> encodeSavedMaterials(const std::vector<SavedMaterial>& materials)
{
    try {
        const QJsonArray array = JsonFields::writeList(materials, {}, toJson);
        return QJsonDocument(array).toJson(QJsonDocument::Compact);
    } catch (const JsonFields::WriteError&) {
        // One number without a JSON form, such as NaN, gives up the whole list rather than leaving
        // out its material.
        return std::nullopt;
    }
}

std::optional<std::vector<SavedMaterial>> decodeSavedMaterials(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // Well-formed JSON with an object at the top is refused too.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    try {
        return JsonFields::readList(QJsonValue(document.array()), {}, readSavedMaterial);
    } catch (const JsonFields::ReadError&) {
        return std::nullopt;
    }
}

std::vector<SavedMaterial> loadSavedMaterials(const Defaults& defaults)
{
    const std::optional<QByteArray> data = defaults.bytes(savedMaterialsKey);
    if (!data)
        return {};
    // A missing and an unreadable list look the same to the caller.
    return decodeSavedMaterials(*data).value_or(std::vector<SavedMaterial>{});
}

bool saveSavedMaterials(Defaults& defaults, const std::vector<SavedMaterial>& materials)
{
    // Encoding comes before any write, so a failure leaves the stored bytes untouched.
    const std::optional<QByteArray> data = encodeSavedMaterials(materials);
    if (!data)
        return false;
    defaults.setBytes(savedMaterialsKey, *data);
    return true;
}

} // namespace kc
