#pragma once

#include "tests/support/LoopbackHttpServer.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

namespace kc {
class Defaults;
}

namespace kc::test {

// The maker's web service on loopback: the laser list, the laser-check report and status, the
// installation count and the laser reports, each answering with what the test set. Unknown paths
// answer 404. `pointAt` makes the preferences send every web call here.
class FakeWebService {
public:
    using Response = LoopbackHttpServer::Response;

    FakeWebService();

    QUrl base() const;
    void pointAt(Defaults& defaults) const;

    LoopbackHttpServer& server() { return server_; }
    const QList<LoopbackHttpServer::Request>& requests() const { return server_.requests(); }
    // The requests made to one path ("/api/tester/status").
    QList<LoopbackHttpServer::Request> requestsTo(const QByteArray& path) const;
    // The JSON body of a request.
    static QJsonObject json(const LoopbackHttpServer::Request& request);

    // GET /api/lasers.
    Response lasers{200, R"({"lasers":[],"brands":[]})", "application/json"};
    // POST /api/tester/report.
    Response report{200, R"({"ok":true,"id":"c1","key":"k1"})", "application/json"};
    // POST /api/tester/status, by the "id" of the request; `status` for any other id.
    QHash<QString, Response> statusById;
    Response status{200, R"({"ok":false})", "application/json"};
    // POST /api/installed and /api/laser-seen.
    Response installed{200, "{}", "application/json"};
    Response laserSeen{200, "{}", "application/json"};

private:
    Response answer(const LoopbackHttpServer::Request& request) const;

    LoopbackHttpServer server_;
};

} // namespace kc::test
