#pragma once

#include "LaserCore/document/JsonFields.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace kc {

// One laser check sent from this computer, with the latest status the web service gave it.
struct SentLaserCheck {
    QString id;  // given by the web service; the record's identity
    QString key; // given by the web service; sent back with every status request
    QString laser; // brand, a space and the model
    std::optional<QString> photoCode; // lets the card photo still be sent from a phone
    QString status; // "waiting", "needs_photo", "approved", "declined" or any other text
    std::optional<QString> note; // the reviewer's note
    bool thanked = false; // the approval thank-you has been given

    bool operator==(const SentLaserCheck&) const = default;
};

// JSON keys are the field names; an absent optional field has no key. Every other key is
// required on reading, unknown keys are ignored.
namespace SentLaserCheckJson {

QJsonObject toJson(const SentLaserCheck& check);
// Throws JsonFields::ReadError.
SentLaserCheck read(const QJsonValue& value, const JsonFields::Path& at = {});

// The list as compact JSON data.
QByteArray encode(const std::vector<SentLaserCheck>& checks);
// Nothing when the data is not a JSON array of complete records.
std::optional<std::vector<SentLaserCheck>> decode(const QByteArray& data);

} // namespace SentLaserCheckJson

} // namespace kc
