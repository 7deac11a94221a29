/*
 * Runs WebService's calls against an HTTP server on the loopback address and checks two things:
 * what a reply may cost in size and time, and where a redirect may lead. The local send() drives
 * the coroutine to its end, so the tests read a finished reply. An endless, oversized or late
 * reply must come back with no status and an empty body, just as a service that can't be reached
 * would. Redirects are checked twice, once over real connections with the server doubling as proxy
 * and once on the bare rule.
 */
#include "app/model/lasers/WebService.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RunTask.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>

#include <gtest/gtest.h>

namespace kc {
namespace {

using test::LoopbackHttpServer;
using test::runTask;
using namespace std::chrono_literals;

// Wraps the coroutine in a lambda that captures by reference. The closure is a temporary that
// lives until the runTask statement ends, so the task has to be finished by then, and the reply is
// read only afterwards.
WebService::Reply send(QNetworkAccessManager& network, const QUrl& address, std::optional<QByteArray> body,
                       std::chrono::milliseconds timeout, WebService::Limits limits)
{
    // This starting value has a status, so a task that never assigned the reply would fail the
    // cases that expect none.
    WebService::Reply reply{-1, "not run"};
    runTask([&]() -> QCoro::Task<void> {
        reply = co_await WebService::send(network, address, std::move(body), timeout, limits);
    }());
    return reply;
}

// host() fills the whole place between the scheme and the path, so it has to carry the port as
// well.
QUrl at(const LoopbackHttpServer& server, const QString& path)
{
    return QUrl(QStringLiteral("http://%1%2").arg(server.host(), path));
}

TEST(WebService, RepliesPastTheirLimitsFailAsAnUnreachableServiceWould)
{
    constexpr qint64 limit = 64 * 1024;
    struct Case {
        const char* what;
        LoopbackHttpServer::Response response;
        std::chrono::milliseconds timeout;
        std::chrono::milliseconds deadline;
        bool arrives;
        bool post = false;
    };
    LoopbackHttpServer::Response endless;
    endless.endless = true;
    // Announces 1 << 30 = 1,073,741,824 bytes against a limit of 65,536 while the body given is
    // two bytes long, so the announced length alone is enough to refuse it.
    LoopbackHttpServer::Response announcedTooLarge{200, "{}", "application/json", 1 << 30, true};
    // The gaps of 20 ms stay far below this case's 5 s timeout, so it is the 300 ms deadline that
    // has to end the call.
    LoopbackHttpServer::Response slow{200, QByteArray(1000, 'x')};
    slow.trickleMs = 20; // 20 s in all, never quiet for long
    const Case cases[] = {
        {"an endless chunked body", endless, 15s, 60s, false},
        {"an endless chunked reply to a post", endless, 15s, 60s, false, true},
        {"a body announced larger than the limit", announcedTooLarge, 2s, 60s, false},
        {"a slow body past the deadline", slow, 5s, 300ms, false},
        {"a body just at the limit", {200, QByteArray(limit, 'y')}, 15s, 60s, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackHttpServer server([&](const LoopbackHttpServer::Request&) { return c.response; });
        QNetworkAccessManager network;
        const WebService::Reply reply
            = send(network, at(server, "/api/lasers"), c.post ? std::optional<QByteArray>("{}") : std::nullopt,
                   c.timeout, {limit, c.deadline});
        // A refused reply must show neither its status nor the part of the body that had already
        // come in.
        EXPECT_EQ(reply.status.has_value(), c.arrives);
        EXPECT_EQ(reply.body, c.arrives ? c.response.body : QByteArray());
        // A reply to a get is stopped soon after the limit, not when the server gives up. (Qt's
        // HTTP thread may go on reading an aborted post's connection; the call has failed all
        // the same.)
        if (!c.post) {
            EXPECT_LT(server.streamed(), LoopbackHttpServer::endlessCeiling / 4);
        }
    }
}

TEST(WebService, RedirectsAreFollowedOnlyWhereTheRequestMayGo)
{
    struct Case {
        const char* what;
        QByteArray location; // "<origin>" stands for the loopback server itself
        bool arrives;
        QByteArray reachedOutside; // the request line that reached another computer, if any
    };
    const Case cases[] = {
        {"to this computer", "<origin>/moved", true, {}},
        {"to another computer in the clear", "http://example.com/collect", false, {}},
        {"to https on another computer", "https://example.com/collect", false, "CONNECT example.com:443"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The server is also the client's proxy, so that it sees what would have left this
        // computer: a plain http request to another host, or the tunnel of an https one.
        QByteArray origin;
        // The handler holds origin by reference, because the server's address is known only once
        // the server exists. It is filled in below, before the first request is sent.
        LoopbackHttpServer server([&](const LoopbackHttpServer::Request& request) -> LoopbackHttpServer::Response {
            // Matching the end of the target accepts a bare path as well as the full address that
            // a client sends to a proxy.
            if (request.target.endsWith("/start")) {
                // A 307 keeps the method and the body, so following it would post the email
                // address again at the new place.
                LoopbackHttpServer::Response redirect{307, {}};
                redirect.headers.append({"Location", QByteArray(c.location).replace("<origin>", origin)});
                return redirect;
            }
            if (request.target.endsWith("/moved"))
                return {200, "moved"};
            return {200, "outside"};
        });
        origin = "http://" + server.host().toLatin1();
        QNetworkAccessManager network;
        network.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", server.port()));
        const WebService::Reply reply
            = send(network, at(server, "/start"), QByteArray(R"({"email":"ann@example.com"})"), 5s,
                   WebService::smallReply(5s));
        EXPECT_EQ(reply.status.has_value(), c.arrives);
        if (c.arrives) {
            EXPECT_EQ(reply.body, "moved");
        }
        QList<QByteArray> outside;
        // Only request targets are searched. The posted body contains "example.com" too and must
        // not count as a request that went outside.
        for (const LoopbackHttpServer::Request& request : server.requests()) {
            if (request.target.contains("example.com"))
                outside.append(request.method + ' ' + request.target);
        }
        EXPECT_EQ(outside, c.reachedOutside.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{c.reachedOutside});
    }
}

TEST(WebService, RedirectRule)
{
    // From the loopback address both this computer over http and another one over https are
    // allowed. From a remote https address a step down to http is refused, even to this computer,
    // and so are the file and ftp schemes.
    const QUrl loopback("http://127.0.0.1:8080/api/x");
    const QUrl remote("https://service.example/api/x");
    struct Case {
        QUrl from;
        const char* to;
        bool follows;
    };
    const Case cases[] = {
        {loopback, "http://localhost:9/y", true},
        {loopback, "http://[::1]/y", true},
        {loopback, "https://other.example/y", true},
        {loopback, "http://other.example/y", false},
        {remote, "http://127.0.0.1/y", false},
        {remote, "https://mirror.example/y", true},
        {remote, "file:///etc/passwd", false},
        {remote, "ftp://mirror.example/y", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WebService::mayFollowRedirect(c.from, QUrl(c.to)), c.follows) << c.from.toString().toStdString()
                                                                                  << " → " << c.to;
}

} // namespace
} // namespace kc
