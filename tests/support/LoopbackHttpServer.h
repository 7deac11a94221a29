#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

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
        // The Content-Length announced when not the body's size: a longer one with the body
        // sent whole is a connection dropped mid-body.
        qint64 announcedLength = -1;
        // Leaves the connection open after the body, sending nothing more (a stalled server).
        bool stallAfterBody = false;
        // Headers added to the reply ("Location" of a redirect).
        QList<QPair<QByteArray, QByteArray>> headers = {};
        // Sends the body one byte each interval (a server that is slow but never quiet).
        int trickleMs = 0;
        // A chunked body that never ends: `body` is ignored and chunks are sent as fast as the
        // client takes them, until it leaves (or `endlessCeiling` bytes, so that a client that
        // never stops reading cannot take the test's machine with it).
        bool endless = false;
    };

    static constexpr qint64 endlessCeiling = 64 << 20;

    using Handler = std::function<Response(const Request&)>;

    explicit LoopbackHttpServer(Handler handler, QObject* parent = nullptr);

    quint16 port() const { return m_server.serverPort(); }
    QString host() const;                      // "127.0.0.1:<port>"
    const QList<Request>& requests() const { return m_requests; }
    // The connections accepted so far, whether or not a whole request came over them.
    int connectionCount() const { return m_connections; }

    // Resets every connection once this many bytes of a request have arrived before it is whole:
    // a server that goes away while a request is being sent. Negative: never.
    void setDropAfter(qint64 bytes) { m_dropAfter = bytes; }
    // The connections dropped so.
    int droppedCount() const { return m_dropped; }

    // While holding, requests are recorded but not answered until released, so that a test can
    // change things while a client waits. Releasing answers with what the handler returns then.
    void setHolding(bool holding) { m_holding = holding; }
    qsizetype heldCount() const { return m_held.size(); }
    const Request& held(qsizetype index) const { return m_held.at(index).request; }
    // The bytes of endless bodies sent so far, all connections together.
    qint64 streamed() const { return m_streamed; }

    // Answers the held request at `index` (the oldest first); false when there is none.
    bool release(qsizetype index = 0);
    // Whether the client of the held request at `index` still keeps its connection open; false
    // once it has closed it (an aborted request) or when there is no such request.
    bool heldOpen(qsizetype index = 0) const;

private:
    struct Held {
        Request request;
        QPointer<QTcpSocket> socket;
    };

    void accept();
    void answer(QTcpSocket* socket, const Request& request);
    void stream(QTcpSocket* socket);
    void trickle(QTcpSocket* socket, QByteArray rest, int intervalMs);

    QTcpServer m_server;
    Handler m_handler;
    QList<Request> m_requests;
    bool m_holding = false;
    QList<Held> m_held;
    qint64 m_streamed = 0;
    int m_connections = 0;
    qint64 m_dropAfter = -1;
    int m_dropped = 0;
};

} // namespace kc::test
