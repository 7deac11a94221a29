#include "LaserCore/machine/OnboardJob.h"

#include "LaserCore/base/BoundedReply.h"
#include "LaserCore/base/NetworkError.h"
#include "LaserCore/base/NumberText.h"
#include "LaserCore/base/UserText.h"
#include "LaserCore/base/UuidText.h"
#include "LaserCore/machine/GrblConnection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <cmath>
#include <memory>

namespace kc::OnboardJob {

namespace {

const QByteArray crlf("\r\n");
// Enough bytes for the 120 characters a refused upload's reason quotes, in any UTF-8.
constexpr qint64 quotedBytes = 120 * 4;

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};
using ReplyHandle = std::unique_ptr<QNetworkReply, ReplyDeleter>;

// http://<host><path>: the host is a name or an address, optionally followed by ":port".
QUrl laserUrl(const QString& host, const QString& path, const QString& query = {})
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    QString name = host;
    const qsizetype colon = host.lastIndexOf(u':');
    if (colon > 0 && host.indexOf(u':') == colon) {
        bool isNumber = false;
        const int port = host.mid(colon + 1).toInt(&isNumber);
        if (isNumber && port > 0 && port <= 65535) {
            name = host.left(colon);
            url.setPort(port);
        }
    }
    // Strict mode keeps a host text from smuggling a path or a user into the address.
    url.setHost(name, QUrl::StrictMode);
    url.setPath(path);
    if (!query.isEmpty())
        url.setQuery(query);
    if (!url.isValid() || url.host().isEmpty())
        throw NetworkError(QStringLiteral("The laser's address “%1” isn't a valid host name.").arg(host));
    return url;
}

const QString uploadFailedLead = QStringLiteral("Couldn't send the job to the laser's SD card: ");

// The job goes to the laser's own file server and nowhere else. Qt would follow a redirect on its
// own: with 307 or 308 it posts the whole job to whatever server the answer names, and with 301,
// 302 or 303 it turns the upload into a GET whose answer would pass for a stored job. Not
// followed, a redirect is answered by its status, as any status but 200 is.
QNetworkRequest laserRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

bool isRedirect(int status)
{
    return status >= 300 && status < 400;
}

// The HTTP status of the reply, or 0 when no HTTP reply came.
int statusOf(const QNetworkReply& reply)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : 0;
}

// Whether the request failed below HTTP: refused, unreachable, timed out, or a reply broken off
// after it began, which did not arrive whole. HTTP's own refusals (4xx, 5xx) come as errors from
// ContentAccessDenied on, with a status.
bool failedBelowHttp(const QNetworkReply& reply)
{
    const QNetworkReply::NetworkError error = reply.error();
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

// Qt reports its own quiet-line time-out as a cancelled operation, which nothing else here causes.
void throwIfTimedOut(const QNetworkReply& reply)
{
    const QNetworkReply::NetworkError error = reply.error();
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
        throw NetworkError(timedOut);
}

// Why the upload failed below HTTP, told as what happened where Qt's own text ("Connection
// refused", "Connection closed", "Unknown error") leaves the user guessing which connection.
QString brokenUploadReason(const QNetworkReply& reply)
{
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("the laser's file server refused the connection");
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::UnknownNetworkError:
        return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()
            ? QStringLiteral("the connection broke off during the laser's answer")
            : QStringLiteral("the connection broke off while the job was being sent");
    default:
        return reply.errorString();
    }
}

// "256 KB" for a cap in whole kibibytes, else the bytes.
QString capText(qint64 bytes)
{
    return bytes > 0 && bytes % 1024 == 0 ? QStringLiteral("%1 KB").arg(bytes / 1024)
                                          : QStringLiteral("%1 bytes").arg(bytes);
}

QString wantedName(const QString& fileName)
{
    qsizetype start = 0;
    qsizetype end = fileName.size();
    while (start < end && fileName[start] == u'/')
        ++start;
    while (end > start && fileName[end - 1] == u'/')
        --end;
    return fileName.mid(start, end - start);
}

// A multipart body read straight from the job's text between its head and its tail, so that the
// request sends the shared buffer without copying it. Random access with a known size: the
// network code then reads it piece by piece instead of buffering it whole first.
class JoinedBody final : public QIODevice {
public:
    JoinedBody(QByteArray head, QByteArray contents, QByteArray tail, QObject* parent)
        : QIODevice(parent), parts_{std::move(head), std::move(contents), std::move(tail)}
    {
        open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return false; }
    qint64 size() const override { return parts_[0].size() + parts_[1].size() + parts_[2].size(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        qint64 position = pos();
        qint64 copied = 0;
        for (const QByteArray& part : parts_) {
            if (copied == maxSize)
                break;
            if (position >= part.size()) {
                position -= part.size();
                continue;
            }
            const qint64 count = std::min(maxSize - copied, part.size() - position);
            std::memcpy(data + copied, part.constData() + position, std::size_t(count));
            copied += count;
            position = 0;
        }
        return copied;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::array<QByteArray, 3> parts_;
};

} // namespace

Failure::Failure(Kind kind, const QString& reason, const QString& sentence)
    : UserError(sentence), m_kind(kind), m_reason(reason)
{
}

Failure Failure::uploadFailed(const QString& reason)
{
    return Failure(Kind::uploadFailed, reason, uploadFailedLead + reason);
}

Failure Failure::verifyFailed(const QString& reason)
{
    return Failure(Kind::verifyFailed, reason, QStringLiteral("The job didn't arrive on the laser complete: ") + reason);
}

Failure Failure::startFailed(const QString& reason)
{
    return Failure(Kind::startFailed, reason, QStringLiteral("The laser couldn't start the job on its SD card: ") + reason);
}

std::chrono::milliseconds Limits::uploadDeadline(qint64 bodyBytes) const
{
    return BoundedReply::transferDeadline(uploadFloor, bodyBytes, slowestUploadRate);
}

QByteArray fileContents(const QStringList& lines)
{
    QByteArray contents = lines.join(u'\n').toUtf8();
    contents.append('\n');
    return contents;
}

namespace {

QByteArray multipartHead(qsizetype contentsSize, const QString& fileName, const QString& boundary)
{
    const QByteArray delimiter = "--" + boundary.toUtf8();
    auto field = [&](const QString& name, const QByteArray& value) {
        return delimiter + crlf + "Content-Disposition: form-data; name=\"" + name.toUtf8() + "\"" + crlf + crlf
            + value + crlf;
    };
    QByteArray head;
    head += field(QStringLiteral("path"), "/");
    head += field(fileName + u'S', QByteArray::number(contentsSize));
    head += delimiter + crlf + "Content-Disposition: form-data; name=\"myfile[]\"; filename=\"" + fileName.toUtf8()
        + "\"" + crlf + "Content-Type: application/octet-stream" + crlf + crlf;
    return head;
}

QByteArray multipartTail(const QString& boundary)
{
    return crlf + "--" + boundary.toUtf8() + "--" + crlf;
}

} // namespace

QByteArray multipartBody(const QByteArray& contents, const QString& fileName, const QString& boundary)
{
    QByteArray body = multipartHead(contents.size(), fileName, boundary);
    body.reserve(body.size() + contents.size() + 64);
    body += contents;
    body += multipartTail(boundary);
    return body;
}

std::optional<double> sizeInBytes(const QString& sizeText)
{
    const QStringList pieces = sizeText.split(u' ', Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    const auto number = NumberText::parseDouble(pieces[0].toStdString());
    if (!number)
        return std::nullopt;
    const QString unit = pieces.size() > 1 ? pieces[1].toUpper() : QStringLiteral("B");
    if (unit == QStringLiteral("KB"))
        return *number * 1024;
    if (unit == QStringLiteral("MB"))
        return *number * 1024 * 1024;
    return *number;
}

namespace {

Failure refusedUpload(int status, const QByteArray& body)
{
    // A redirect is not followed (see laserRequest): its body says nothing the user can act on.
    if (status >= 300 && status < 400)
        return Failure::uploadFailed(
            QStringLiteral("the laser's file server answered with a redirect (HTTP %1), which Kestrelcut doesn't "
                           "follow")
                .arg(status));
    // The quoted start only: an over-long body is cut where a character may be split.
    const QString quoted = UserText::firstCharacters(QString::fromUtf8(body.left(quotedBytes)), 120).trimmed();
    const QString code = QStringLiteral("HTTP ") + QString::number(status);
    return Failure::uploadFailed(quoted.isEmpty() ? code : code + u' ' + quoted);
}

// Posts `contents` as the one file of a multipart upload and checks the laser's answer.
QCoro::Task<void> uploadContents(QString host, QByteArray contents, QString fileName, QNetworkAccessManager& session,
                                 Limits limits, std::stop_token stop)
{
    if (stop.stop_requested())
        throw Cancelled();
    const QString boundary = QStringLiteral("Kestrelcut-") + UuidText::canonical(UuidText::random());

    QNetworkRequest request = laserRequest(laserUrl(host, QStringLiteral("/upload")));
    request.setTransferTimeout(int(std::min(limits.quietLimit, std::chrono::milliseconds(INT_MAX)).count()));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("multipart/form-data; boundary=") + boundary);

    auto* upload = new JoinedBody(multipartHead(contents.size(), fileName, boundary), contents,
                                multipartTail(boundary), nullptr);
    const qint64 bodyBytes = upload->size();
    request.setHeader(QNetworkRequest::ContentLengthHeader, bodyBytes);
    ReplyHandle reply(session.post(request, upload));
    // The body must live until the reply is done with it.
    upload->setParent(reply.get());
    // Named: g++ 12 destroys temporaries inside a co_await expression twice.
    QCoro::Task<BoundedReply::Outcome> answered = BoundedReply::read(reply.get(), limits.replyBytes, limits.uploadDeadline(bodyBytes), stop);
    const BoundedReply::Outcome outcome = co_await std::move(answered);
    switch (outcome.ending) {
    case BoundedReply::Ending::stopped: throw Cancelled();
    case BoundedReply::Ending::pastDeadline: throw NetworkError(timedOut);
    case BoundedReply::Ending::tooLarge:
        throw Failure::uploadFailed(QStringLiteral("the laser's answer was longer than ") + capText(limits.replyBytes));
    case BoundedReply::Ending::finished: break;
    }

    throwIfTimedOut(*reply);
    // A failure below HTTP is the client's own (not a refused upload), told as the upload's.
    if (failedBelowHttp(*reply))
        throw NetworkError(uploadFailedLead + brokenUploadReason(*reply));
    const int status = statusOf(*reply);
    if (status != 200 || QString::fromUtf8(outcome.body).toLower().contains(QStringLiteral("error")))
        throw refusedUpload(status, outcome.body);

    QCoro::Task<void> verifying = verify(host, fileName, contents.size(), session, limits, stop);
    co_await std::move(verifying);
}

} // namespace

QCoro::Task<void> upload(QString host, QStringList lines, QString fileName, QNetworkAccessManager& session,
                         Limits limits, std::stop_token stop)
{
    QCoro::Task<void> uploading =
        uploadContents(std::move(host), fileContents(lines), std::move(fileName), session, limits, std::move(stop));
    co_await std::move(uploading);
}

QCoro::Task<void> upload(QString host, GCodeLines lines, QString fileName, QNetworkAccessManager& session,
                         Limits limits, std::stop_token stop)
{
    QCoro::Task<void> uploading =
        uploadContents(std::move(host), lines.text(), std::move(fileName), session, limits, std::move(stop));
    co_await std::move(uploading);
}

QCoro::Task<void> verify(QString host, QString fileName, std::int64_t expectedBytes, QNetworkAccessManager& session,
                         Limits limits, std::stop_token stop)
{
    if (stop.stop_requested())
        throw Cancelled();
    const Failure unreadable = Failure::verifyFailed(QStringLiteral("couldn't read the SD card's file list"));
    const QNetworkRequest request = laserRequest(laserUrl(host, QStringLiteral("/upload"), QStringLiteral("path=/")));
    ReplyHandle reply(session.get(request));
    QCoro::Task<BoundedReply::Outcome> answered = BoundedReply::read(reply.get(), limits.replyBytes, limits.fileListDeadline, stop);
    const BoundedReply::Outcome outcome = co_await std::move(answered);
    switch (outcome.ending) {
    case BoundedReply::Ending::stopped: throw Cancelled();
    case BoundedReply::Ending::pastDeadline: throw NetworkError(timedOut);
    case BoundedReply::Ending::tooLarge: throw unreadable;
    case BoundedReply::Ending::finished: break;
    }
    throwIfTimedOut(*reply);
    if (failedBelowHttp(*reply))
        throw NetworkError(reply->errorString());
    // The list's status is not looked at, but one that sends the list elsewhere fails the upload
    // as a redirected upload does: whatever answers there is not the laser's card.
    if (const int status = statusOf(*reply); isRedirect(status))
        throw refusedUpload(status, outcome.body);

    const QJsonDocument json = QJsonDocument::fromJson(outcome.body);
    const QJsonObject listing = json.object();
    const QJsonValue files = listing.value(QStringLiteral("files"));
    const bool readable = json.isObject() && !listing.isEmpty() && files.isArray()
        && std::ranges::all_of(files.toArray(), [](const QJsonValue& entry) { return entry.isObject(); });
    if (!readable)
        throw unreadable;

    const QString wanted = wantedName(fileName);
    for (const QJsonValue& value : files.toArray()) {
        const QJsonObject entry = value.toObject();
        const QJsonValue name = entry.value(QStringLiteral("name"));
        if (!name.isString() || wantedName(name.toString()) != wanted)
            continue;
        const QJsonValue size = entry.value(QStringLiteral("size"));
        const auto listed = size.isString() ? sizeInBytes(size.toString()) : std::nullopt;
        if (listed) {
            const double tolerance = std::max(0.02 * static_cast<double>(expectedBytes), 1024.0);
            if (std::abs(*listed - static_cast<double>(expectedBytes)) > tolerance)
                // One arg() call: the listed text comes from the laser and may itself hold "%2".
                throw Failure::verifyFailed(QStringLiteral("size on card %1, expected %2 bytes")
                                                .arg(size.toString(), QString::number(expectedBytes)));
        }
        co_return;
    }
    throw Failure::verifyFailed(QStringLiteral("the file isn't on the card"));
}

QCoro::Task<void> start(GrblConnection& connection, QString fileName, double answerWait)
{
    QFuture<QStringList> answer = connection.send(QStringLiteral("$SD/Run=") + fileName, answerWait);
    try {
        co_await answer;
    } catch (const GrblError& error) {
        if (error.kind() == GrblError::Kind::timeout)
            co_return;
        if (error.kind() == GrblError::Kind::machineError)
            throw Failure::startFailed(error.sentence());
        throw;
    }
}

} // namespace kc::OnboardJob
