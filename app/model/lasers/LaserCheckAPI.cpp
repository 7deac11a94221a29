/*
 * Carries the laser-check requests and translates between their JSON and the typed records. A body
 * goes through parseBody and then one of the readers, which throw when a field does not fit;
 * decodeLaserList turns that into an empty result, while fetchLasers lets it reach its caller. The
 * writers use the same keys as the readers, so an encoded list can be read back. postRaw does the
 * sending for the header's post template, which checks for cancelling and decodes the reply.
 */
#include "app/model/lasers/LaserCheckAPI.h"

#include "app/model/lasers/WebService.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace kc::LaserCheckAPI {

using JsonFields::ObjectReader;
using JsonFields::Path;
using JsonFields::readBoolean;
using JsonFields::readNumber;
using JsonFields::readString;

KnownLaser readKnownLaser(const QJsonValue& value, const Path& at)
{
    const ObjectReader object(value, at);
    KnownLaser laser;
    laser.slug = object.required(u"slug", readString);
    laser.brand = object.required(u"brand", readString);
    laser.model = object.required(u"model", readString);
    // The bed sizes are optional, so a laser whose size the service does not give still reads;
    // slug, brand and model must be there.
    laser.bedWidth = object.optional(u"bedWidth", readNumber);
    laser.bedHeight = object.optional(u"bedHeight", readNumber);
    return laser;
}

LaserList readLaserList(const QJsonValue& value, const Path& at)
{
    const ObjectReader object(value, at);
    LaserList list;
    list.lasers = object.required(u"lasers", [](const QJsonValue& lasers, const Path& path) {
        return JsonFields::readList(lasers, path, readKnownLaser);
    });
    const std::vector<QString> brands = object.required(u"brands", [](const QJsonValue& names, const Path& path) {
        return JsonFields::readList(names, path, readString);
    });
    list.brands = QStringList(brands.begin(), brands.end());
    return list;
}

Status readStatus(const QJsonValue& value, const Path& at)
{
    const ObjectReader object(value, at);
    Status status;
    // Only `ok` is required at this level, so a reply holding just `ok` and `message` reads and
    // leaves the other fields empty. Inside `laser`, when it is present, both names are required.
    status.ok = object.required(u"ok", readBoolean);
    status.status = object.optional(u"status", readString);
    status.laser = object.optional(u"laser", [](const QJsonValue& laser, const Path& path) {
        const ObjectReader fields(laser, path);
        return Status::Laser{fields.required(u"brand", readString), fields.required(u"model", readString)};
    });
    status.photoCode = object.optional(u"photoCode", readString);
    status.note = object.optional(u"note", readString);
    status.message = object.optional(u"message", readString);
    return status;
}

Sent readSent(const QJsonValue& value, const Path& at)
{
    const ObjectReader object(value, at);
    Sent sent;
    sent.ok = object.required(u"ok", readBoolean);
    sent.id = object.optional(u"id", readString);
    sent.key = object.optional(u"key", readString);
    sent.photoCode = object.optional(u"photoCode", readString);
    sent.message = object.optional(u"message", readString);
    return sent;
}

QJsonObject toJson(const KnownLaser& laser)
{
    // The keys must match those readKnownLaser asks for. An unknown bed size gets no key at all,
    // which reads back as missing.
    QJsonObject object{{"slug", laser.slug}, {"brand", laser.brand}, {"model", laser.model}};
    // Widths come from the service's own JSON, so they are finite.
    if (laser.bedWidth)
        object.insert("bedWidth", *laser.bedWidth);
    if (laser.bedHeight)
        object.insert("bedHeight", *laser.bedHeight);
    return object;
}

QJsonObject toJson(const LaserList& list)
{
    QJsonArray lasers;
    for (const KnownLaser& laser : list.lasers)
        lasers.append(toJson(laser));
    return QJsonObject{{"lasers", lasers}, {"brands", QJsonArray::fromStringList(list.brands)}};
}

std::optional<LaserList> decodeLaserList(const QByteArray& data)
{
    const std::optional<QJsonValue> value = detail::parseBody(data);
    if (!value)
        return std::nullopt;
    // JSON of the wrong shape, such as `{}`, passes parseBody and throws in the reader; it ends as
    // nothing, just like data that is no JSON.
    try {
        return readLaserList(*value);
    } catch (const JsonFields::ReadError&) {
        return std::nullopt;
    }
}

QByteArray encode(const LaserList& list)
{
    return QJsonDocument(toJson(list)).toJson(QJsonDocument::Compact);
}

namespace detail {

std::optional<QJsonValue> parseBody(const QByteArray& body)
{
    // Wrapping lets the parser take any JSON value, a bare null or number included.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson("[" + body + "]", &error);
    // The size test turns away bodies that only become valid through the wrapping: an empty body
    // parses as `[]` with no element, and `1,2` as `[1,2]` with two. A body of `null` gives
    // `[null]` and passes.
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        return std::nullopt;
    return document.array().at(0);
}

// The path, body and token are taken by value so that they live in the coroutine while it waits;
// `network` and `defaults` are references and must outlive the task.
QCoro::Task<std::optional<QByteArray>> postRaw(QNetworkAccessManager& network, const Defaults& defaults, QString path,
                                               QByteArray body, std::chrono::milliseconds timeout,
                                               std::shared_ptr<const CancelToken> token)
{
    const WebService::Reply reply
        = co_await WebService::send(network, WebService::endpoint(path, defaults), std::move(body), timeout,
                                    WebService::smallReply(timeout), std::move(token));
    // Only a missing status counts as no reply. A reply with an error status still hands its body
    // on, and post then tries to decode it.
    if (!reply.status)
        co_return std::nullopt;
    co_return reply.body;
}

} // namespace detail

QCoro::Task<LaserList> fetchLasers(QNetworkAccessManager& network, const Defaults& defaults,
                                   std::chrono::milliseconds timeout, std::shared_ptr<const CancelToken> token)
{
    // The token is copied into the call, not moved as in postRaw, because it is needed again once
    // the reply is in.
    const WebService::Reply reply = co_await WebService::send(
        network, WebService::endpoint(QStringLiteral("api/lasers"), defaults), std::nullopt, timeout,
        WebService::Limits{listReplyBytes, WebService::deadlineFactor * timeout}, token);
    // This comes before the status test, so a cancelled request is reported as cancelled and not
    // as an unreachable service.
    if (token)
        token->throwIfCancelled();
    if (!reply.status)
        throw UserError(unreachableMessage);
    const std::optional<QJsonValue> value = detail::parseBody(reply.body);
    // A body that does not parse throws the same type as one of the wrong shape, so a caller can
    // catch both in one place.
    if (!value)
        throw JsonFields::ReadError(JsonFields::ReadError::Kind::dataCorrupted, {}, QStringLiteral("not JSON"));
    co_return readLaserList(*value);
}

} // namespace kc::LaserCheckAPI
