/*
 * Translates the records of sent laser checks between structs and compact JSON. encode and decode
 * handle the whole list and pass each element through toJson or read, so the two must agree on key
 * names and on which fields are optional. The bytes are only produced and parsed here; storing
 * them is left to the caller.
 */
#include "app/model/lasers/SentLaserCheck.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace kc::SentLaserCheckJson {

using JsonFields::ObjectReader;
using JsonFields::readBoolean;
using JsonFields::readString;

QJsonObject toJson(const SentLaserCheck& check)
{
    QJsonObject object{
        {"id", check.id},
        {"key", check.key},
        {"laser", check.laser},
        {"status", check.status},
        {"thanked", check.thanked},
    };
    // An absent value leaves the key out, while an empty string is written as one, so the two stay
    // distinct in the JSON.
    if (check.photoCode)
        object.insert("photoCode", *check.photoCode);
    if (check.note)
        object.insert("note", *check.note);
    return object;
}

SentLaserCheck read(const QJsonValue& value, const JsonFields::Path& at)
{
    const ObjectReader object(value, at);
    SentLaserCheck check;
    check.id = object.required(u"id", readString);
    check.key = object.required(u"key", readString);
    check.laser = object.required(u"laser", readString);
    check.photoCode = object.optional(u"photoCode", readString);
    check.status = object.required(u"status", readString);
    check.note = object.optional(u"note", readString);
    check.thanked = object.required(u"thanked", readBoolean);
    return check;
}

QByteArray encode(const std::vector<SentLaserCheck>& checks)
{
    QJsonArray array;
    for (const SentLaserCheck& check : checks)
        array.append(toJson(check));
    // An empty list becomes "[]", which decode reads back as an empty list, not as a failure.
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<std::vector<SentLaserCheck>> decode(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    try {
        return JsonFields::readList(QJsonValue(document.array()), {},
                                    [](const QJsonValue& element, const JsonFields::Path& at) { return read(element, at); });
    } catch (const JsonFields::ReadError&) {
        // A single bad record discards the list; the records read before it are not returned.
        return std::nullopt;
    }
}

} // namespace kc::SentLaserCheckJson
