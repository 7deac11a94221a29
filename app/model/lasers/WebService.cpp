#include "app/model/lasers/WebService.h"

#include "app/model/core/CancelToken.h"
#include "app/model/core/Defaults.h"

#include "LaserCore/base/BoundedReply.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>


#include <cstdint>
#include <memory>
#include <stop_token>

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
    // A redirect the rules refuse ends the exchange; the flag tells that abort from a finished one.
    auto refused = std::make_shared<bool>(false);
    QNetworkReply* const running = reply.get();
    const QUrl origin = *address;
    QObject::connect(running, &QNetworkReply::redirected, running, [running, origin, refused](const QUrl& target) {
        if (mayFollowRedirect(origin, target)) {
            emit running->redirectAllowed();
        } else if (!*refused) {
            *refused = true;
            if (running->isRunning())
                running->abort();
        }
    });
    // Cancelling the token stops the bounded read, which aborts the request under way.
    std::stop_source stopping;
    std::uint64_t wakeKey = 0;
    if (token)
        wakeKey = token->whenCancelled([stopping]() mutable { stopping.request_stop(); });
    QCoro::Task<BoundedReply::Outcome> answered =
        BoundedReply::read(running, limits.replyBytes, limits.deadline, stopping.get_token());
    BoundedReply::Outcome outcome = co_await std::move(answered);
    if (token)
        token->forget(wakeKey);
    if (!reply)
        co_return Reply{};
    reply->deleteLater();
    if ((token && token->isCancelled()) || *refused || outcome.ending != BoundedReply::Ending::finished)
        co_return Reply{};
    // Replies of 4xx and 5xx come back as errors too; a reply that carries a status arrived. One
    // whose transfer broke off (time-out, dropped connection) did not arrive whole.
    const QNetworkReply::NetworkError error = reply->error();
    if (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
        co_return Reply{};
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        co_return Reply{};
    co_return Reply{status.toInt(), std::move(outcome.body)};
}

} // namespace kc::WebService
