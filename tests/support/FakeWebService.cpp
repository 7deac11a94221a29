/*
 * Routes each request by method and exact path to one of the public responses, or to a 404. The
 * response is read when the request is answered, so a test can change it between two calls. The
 * server records every whole request before it is routed, so `requestsTo` also finds those that
 * got a 404.
 */
#include "tests/support/FakeWebService.h"

#include "app/model/core/Defaults.h"
#include "app/model/lasers/WebService.h"

#include <QJsonDocument>

namespace kc::test {

FakeWebService::FakeWebService()
    : server_([this](const LoopbackHttpServer::Request& request) { return answer(request); })
{
}

QUrl FakeWebService::base() const
{
    return QUrl(QStringLiteral("http://%1/").arg(server_.host()));
}

void FakeWebService::pointAt(Defaults& defaults) const
{
    defaults.setString(WebService::preferenceKey, base().toString());
}

QList<LoopbackHttpServer::Request> FakeWebService::requestsTo(const QByteArray& path) const
{
    QList<LoopbackHttpServer::Request> matching;
    for (const LoopbackHttpServer::Request& request : server_.requests()) {
        if (request.target == path)
            matching.append(request);
    }
    return matching;
}

QJsonObject FakeWebService::json(const LoopbackHttpServer::Request& request)
{
    return QJsonDocument::fromJson(request.body).object();
}

FakeWebService::Response FakeWebService::answer(const LoopbackHttpServer::Request& request) const
{
    const QByteArray& path = request.target;
    if (path == "/api/lasers" && request.method == "GET")
        return lasers;
    if (request.method != "POST")
        return {404, "", "text/plain"};
    if (path == "/api/tester/report")
        return report;
    // A body that is not a JSON object, or has no "id", looks up the empty id and so gets
    // `status`, unless the test set an entry for that too.
    if (path == "/api/tester/status")
        return statusById.value(json(request).value("id").toString(), status);
    if (path == "/api/installed")
        return installed;
    if (path == "/api/laser-seen")
        return laserSeen;
    return {404, "", "text/plain"};
}

} // namespace kc::test
