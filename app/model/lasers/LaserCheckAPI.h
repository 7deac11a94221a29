#pragma once

#include "LaserCore/base/UserError.h"
#include "LaserCore/document/JsonFields.h"
#include "app/model/core/CancelToken.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace kc {

class Defaults;

// The laser-check part of the maker's web service: the list of lasers it knows, the report of a
// check and the status of a sent one. JSON over the base address of WebService.h; every call runs
// as a task on the UI thread over the model's HTTP client, which waits without blocking it.
namespace LaserCheckAPI {

inline const QString unreachableMessage = QStringLiteral(
    "Couldn’t reach Kestrelcut. If you’re on the laser’s Wi-Fi, switch to your normal Wi-Fi (or plug "
    "the laser in by USB) and try again.");
inline const QString undecodableMessage = QStringLiteral("Something went wrong on our side. Please try again in a minute.");

// A failed call, its message a sentence for the user.
class Failure : public UserError {
public:
    explicit Failure(const QString& message) : UserError(message) {}
    QString message() const { return sentence(); }
};

// One laser on the service's list; `slug` is its identity.
struct KnownLaser {
    QString slug;
    QString brand;
    QString model;
    std::optional<double> bedWidth;
    std::optional<double> bedHeight;

    bool operator==(const KnownLaser&) const = default;
};

// The reply to the known-laser request, and its cached copy.
struct LaserList {
    std::vector<KnownLaser> lasers;
    QStringList brands;

    bool operator==(const LaserList&) const = default;
};

// The reply about a sent check.
struct Status {
    struct Laser {
        QString brand;
        QString model;
        bool operator==(const Laser&) const = default;
    };
    bool ok = false;
    std::optional<QString> status;
    std::optional<Laser> laser;
    std::optional<QString> photoCode;
    std::optional<QString> note;
    std::optional<QString> message;

    bool operator==(const Status&) const = default;
};

// The reply to a check's report.
struct Sent {
    bool ok = false;
    std::optional<QString> id;
    std::optional<QString> key;
    std::optional<QString> photoCode;
    std::optional<QString> message;

    bool operator==(const Sent&) const = default;
};

// Readers of the JSON forms (throw JsonFields::ReadError): unknown keys are ignored, null reads as
// missing, a missing required key or a value of the wrong type fails the whole record.
KnownLaser readKnownLaser(const QJsonValue& value, const JsonFields::Path& at = {});
LaserList readLaserList(const QJsonValue& value, const JsonFields::Path& at = {});
Status readStatus(const QJsonValue& value, const JsonFields::Path& at = {});
Sent readSent(const QJsonValue& value, const JsonFields::Path& at = {});

QJsonObject toJson(const KnownLaser& laser);
QJsonObject toJson(const LaserList& list);

// Nothing when the data is not JSON or not the record.
std::optional<LaserList> decodeLaserList(const QByteArray& data);
QByteArray encode(const LaserList& list);

namespace detail {
template <typename Reply>
struct Decoder;
template <>
struct Decoder<Status> {
    static Status read(const QJsonValue& value) { return readStatus(value); }
};
template <>
struct Decoder<Sent> {
    static Sent read(const QJsonValue& value) { return readSent(value); }
};
// The status call: the JSON literal null means no reply.
template <typename Reply>
struct Decoder<std::optional<Reply>> {
    static std::optional<Reply> read(const QJsonValue& value)
    {
        if (value.isNull())
            return std::nullopt;
        return Decoder<Reply>::read(value);
    }
};

// The body as one JSON value (a bare null included); nothing when it is not JSON.
std::optional<QJsonValue> parseBody(const QByteArray& body);
QCoro::Task<std::optional<QByteArray>> postRaw(QNetworkAccessManager& network, const Defaults& defaults,
                                               QString path, QByteArray body, std::chrono::milliseconds timeout,
                                               std::shared_ptr<const CancelToken> token);
} // namespace detail

inline constexpr std::chrono::seconds reportTimeout{60};
inline constexpr std::chrono::seconds statusTimeout{15};
inline constexpr std::chrono::seconds listTimeout{15};
// Room for thousands of lasers; the service's list is a few kilobytes.
inline constexpr qint64 listReplyBytes = 1024 * 1024;

// POSTs `body` to `path` below the base and decodes the reply, whatever its HTTP status, as
// `Reply` (`std::optional<Status>` for the status call). Throws Failure: unreachable when no
// reply with a status arrived, undecodable when its body is not the record. Cancelling `token`
// aborts the request; the call then throws Cancelled.
template <typename Reply>
QCoro::Task<Reply> post(QNetworkAccessManager& network, const Defaults& defaults, QString path, QJsonObject body,
                        std::chrono::milliseconds timeout, std::shared_ptr<const CancelToken> token = nullptr)
{
    const std::optional<QByteArray> replyBody = co_await detail::postRaw(
        network, defaults, std::move(path), QJsonDocument(body).toJson(QJsonDocument::Compact), timeout, token);
    if (token)
        token->throwIfCancelled();
    if (!replyBody)
        throw Failure(unreachableMessage);
    const std::optional<QJsonValue> value = detail::parseBody(*replyBody);
    if (!value)
        throw Failure(undecodableMessage);
    try {
        co_return detail::Decoder<Reply>::read(*value);
    } catch (const JsonFields::ReadError&) {
        throw Failure(undecodableMessage);
    }
}

// GETs the known-laser list. A transport failure throws a plain UserError, a body that is not the
// list JsonFields::ReadError, a cancelled `token` (which aborts the request) Cancelled; the
// refresh swallows all three.
QCoro::Task<LaserList> fetchLasers(QNetworkAccessManager& network, const Defaults& defaults,
                                   std::chrono::milliseconds timeout = listTimeout,
                                   std::shared_ptr<const CancelToken> token = nullptr);

} // namespace LaserCheckAPI

} // namespace kc
