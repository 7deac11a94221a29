#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTcpServer>

#include <functional>

namespace kc::test {

// A small HTTP/1.1 server on 127.0.0.1 for tests: it reads each whole request (headers and a
// Content-Length body), records the raw bytes, answers with what the handler returns and closes
// the connection. It runs on the thread that created it.
class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray raw;     // exactly as received
        QByteArray method;
        QByteArray target;  // path and query as sent
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        QByteArray header(const QByteArray& name) const;
    };

    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/plain";
    };

    using Handler = std::function<Response(const Request&)>;

    explicit LoopbackHttpServer(Handler handler, QObject* parent = nullptr);

    quint16 port() const { return m_server.serverPort(); }
    QString host() const;                      // "127.0.0.1:<port>"
    const QList<Request>& requests() const { return m_requests; }

private:
    void accept();

    QTcpServer m_server;
    Handler m_handler;
    QList<Request> m_requests;
};

} // namespace kc::test
