#include "app/model/lasers/WebService.h"

#include "app/model/core/CancelToken.h"
#include "app/model/core/Defaults.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>

#include <cstdint>

namespace kc::WebService {

namespace {

bool isLoopback(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

std::optional<QUrl> serviceBase(const QString& text)
{
    QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty() || !mayContact(url))
        return std::nullopt;
    // A base carries no query, fragment or user of its own; its path names a folder.
    url.setQuery(QString());
    url.setFragment(QString());
    url.setUserInfo(QString());
    if (!url.path().endsWith(QLatin1Char('/')))
        url.setPath(url.path() + QLatin1Char('/'));
    return url;
}

} // namespace

bool mayContact(const QUrl& address)
{
    const QString scheme = address.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return !address.host().isEmpty();
    return scheme == QLatin1String("http") && isLoopback(address.host());
}

std::optional<QUrl> base(const Defaults& defaults, const QProcessEnvironment& environment)
{
    const QString fromEnvironment = environment.value(QString::fromLatin1(environmentVariable));
    if (!fromEnvironment.trimmed().isEmpty())
        return serviceBase(fromEnvironment);
    if (const std::optional<QString> stored = defaults.string(preferenceKey))
        return serviceBase(*stored);
    return serviceBase(QString::fromLatin1(defaultBase));
}

std::optional<QUrl> endpoint(const QString& path, const Defaults& defaults, const QProcessEnvironment& environment)
{
    const std::optional<QUrl> root = base(defaults, environment);
    if (!root)
        return std::nullopt;
    return root->resolved(QUrl(path));
}

bool mayFollowRedirect(const QUrl& from, const QUrl& to)
{
    if (!to.isValid() || to.host().isEmpty())
        return false;
    const QString scheme = to.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && isLoopback(to.host()) && isLoopback(from.host());
}

QCoro::Task<Reply> send(QNetworkAccessManager& network, std::optional<QUrl> address, std::optional<QByteArray> body,
                        std::chrono::milliseconds timeout, Limits limits, std::shared_ptr<const CancelToken> token)
{
    // The reserved domain never resolves; asking the resolver would only leak the lookup.
    if (!address || !mayContact(*address) || address->host().endsWith(QLatin1String(".invalid"), Qt::CaseInsensitive))
        co_return Reply{};
    if (token && token->isCancelled())
        co_return Reply{};

    QNetworkRequest request(*address);
    request.setTransferTimeout(int(timeout.count()));
    // Each redirect is judged before it is followed (below).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    QPointer<QNetworkReply> reply;
    if (body) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        reply = network.post(request, *body);
    } else {
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        reply = network.get(request);
    }
    // A reply past its limits is aborted at once, from the reply's own signal (a posted abort
    // would wait behind every piece of body already queued for the reply); the flag tells that
    // abort from a finished exchange.
    auto refused = std::make_shared<bool>(false);
    QNetworkReply* const running = reply.get();
    const auto refuse = [running, refused] {
        if (*refused)
            return;
        *refused = true;
        if (running->isRunning())
            running->abort();
    };
    const QUrl origin = *address;
    QObject::connect(running, &QNetworkReply::redirected, running, [running, origin, refuse](const QUrl& target) {
        if (mayFollowRedirect(origin, target))
            emit running->redirectAllowed();
        else
            refuse();
    });
    // More than the call can use is never kept: the read buffer holds at most one byte past the
    // limit (the rest stays on the line), which is enough to tell that the body is too large.
    running->setReadBufferSize(limits.replyBytes + 1);
    const qint64 replyBytes = limits.replyBytes;
    const auto checkSize = [running, replyBytes, refuse] {
        const QVariant announced = running->header(QNetworkRequest::ContentLengthHeader);
        if ((announced.isValid() && announced.toLongLong() > replyBytes) || running->bytesAvailable() > replyBytes)
            refuse();
    };
    QObject::connect(running, &QNetworkReply::metaDataChanged, running, [running, replyBytes, checkSize] {
        // Said again once the reply has begun: Qt's HTTP thread can miss the first setting when
        // it arrives before that thread has taken the request up, and then reads without bound.
        running->setReadBufferSize(replyBytes + 1);
        checkSize();
    });
    QObject::connect(running, &QNetworkReply::readyRead, running, checkSize);
    QObject::connect(running, &QNetworkReply::downloadProgress, running,
                     [refuse, replyBytes](qint64 received, qint64) {
                         if (received > replyBytes)
                             refuse();
                     });
    auto* deadline = new QTimer(running);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, running, refuse);
    deadline->start(limits.deadline);

    // The canceller may be in the middle of its own work: the abort, which finishes the reply and
    // so resumes this task, is posted to the reply rather than made in place.
    std::uint64_t wakeKey = 0;
    if (token) {
        wakeKey = token->whenCancelled([reply] {
            if (QNetworkReply* running = reply.get()) {
                QMetaObject::invokeMethod(
                    running,
                    [reply] {
                        if (reply && reply->isRunning())
                            reply->abort();
                    },
                    Qt::QueuedConnection);
            }
        });
    }
    co_await reply.get();
    if (token)
        token->forget(wakeKey);
    if (!reply)
        co_return Reply{};
    reply->deleteLater();
    if (token && token->isCancelled())
        co_return Reply{};
    if (*refused)
        co_return Reply{};
    // Replies of 4xx and 5xx come back as errors too; a reply that carries a status arrived. One
    // whose transfer broke off (time-out, dropped connection) did not arrive whole.
    const QNetworkReply::NetworkError error = reply->error();
    if (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
        co_return Reply{};
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        co_return Reply{};
    QByteArray received = reply->readAll();
    if (received.size() > limits.replyBytes)
        co_return Reply{};
    co_return Reply{status.toInt(), std::move(received)};
}

} // namespace kc::WebService
