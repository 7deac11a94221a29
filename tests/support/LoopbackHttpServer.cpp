/*
 * Gathers the bytes of each connection until they make a whole request, records it, and then
 * answers it or holds it for `release`. `answer` asks the handler and sends the body in one of
 * three ways: at once, as endless chunks, or byte by byte on a timer. All of this runs on socket
 * and timer signals, so the thread needs a running event loop. Each connection carries one
 * request, and its socket deletes itself once disconnected.
 */
#include "tests/support/LoopbackHttpServer.h"

#include <QTcpSocket>
#include <QTimer>

namespace kc::test {

namespace {

const QByteArray headerEnd("\r\n\r\n");

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// Parses `buffer` when it holds one whole request; otherwise returns false and waits for more.
bool parseRequest(const QByteArray& buffer, LoopbackHttpServer::Request& request)
{
    // The whole buffer is parsed afresh each time bytes arrive, so no parsing state is kept
    // between reads.
    const qsizetype end = buffer.indexOf(headerEnd);
    if (end < 0)
        return false;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request = {};
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    qsizetype contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            contentLength = value.toLongLong();
    }
    const qsizetype bodyStart = end + headerEnd.size();
    // Without a Content-Length the request is whole at the blank line. With a body starting at 100
    // and a length of 20, 119 bytes wait for more and 120 are enough.
    if (buffer.size() < bodyStart + contentLength)
        return false;
    request.body = buffer.mid(bodyStart, contentLength);
    request.raw = buffer.left(bodyStart + contentLength);
    return true;
}

} // namespace

QByteArray LoopbackHttpServer::Request::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler))
{
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::accept);
    // Port 0 lets the system pick a free one, so several servers can run side by side.
    m_server.listen(QHostAddress::LocalHost, 0);
}

QString LoopbackHttpServer::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

void LoopbackHttpServer::accept()
{
    // One signal can stand for several waiting connections, so all of them are taken.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        ++m_connections;
        // Shared with the lambda below, which keeps it alive between reads.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            Request request;
            if (!parseRequest(*buffer, request)) {
                // Checked only while the request is incomplete: one that arrives whole in a single
                // read is answered, however large.
                if (m_dropAfter >= 0 && buffer->size() >= m_dropAfter) {
                    ++m_dropped;
                    buffer->clear();
                    socket->abort();
                }
                return;
            }
            buffer->clear();
            m_requests.append(request);
            // Holding counts at the moment a request arrives. Switching it on inside the handler
            // leaves the current answer alone, and switching it off releases nothing already held.
            if (m_holding) {
                m_held.append({request, socket});
                return;
            }
            answer(socket, request);
        });
    }
}

bool LoopbackHttpServer::release(qsizetype index)
{
    if (index < 0 || index >= m_held.size())
        return false;
    // The later ones move up, so calling this repeatedly with index 0 answers them in order of
    // arrival.
    const Held held = m_held.takeAt(index);
    // The pointer is null once the client has left and the socket is deleted. The handler is then
    // not called, but the request still counts as released.
    if (held.socket)
        answer(held.socket, held.request);
    return true;
}

bool LoopbackHttpServer::heldOpen(qsizetype index) const
{
    if (index < 0 || index >= m_held.size())
        return false;
    const QPointer<QTcpSocket>& socket = m_held.at(index).socket;
    return socket && socket->state() == QAbstractSocket::ConnectedState;
}

void LoopbackHttpServer::answer(QTcpSocket* socket, const Request& request)
{
    const Response response = m_handler(request);
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status)
        + "\r\nContent-Type: " + response.contentType;
    if (response.endless)
        head += "\r\nTransfer-Encoding: chunked";
    else
        head += "\r\nContent-Length: "
            + QByteArray::number(response.announcedLength >= 0 ? response.announcedLength : response.body.size());
    for (const auto& [name, value] : response.headers)
        head += "\r\n" + name + ": " + value;
    head += "\r\nConnection: close\r\n\r\n";
    if (response.endless) {
        socket->write(head);
        // Each time the client takes some bytes the queue is topped up; the direct call below
        // starts it off.
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { stream(socket); });
        stream(socket);
        return;
    }
    if (response.trickleMs > 0) {
        socket->write(head);
        trickle(socket, response.body, response.trickleMs);
        return;
    }
    socket->write(head + response.body);
    // Bytes still queued are written before the connection closes.
    if (!response.stallAfterBody)
        socket->disconnectFromHost();
}

void LoopbackHttpServer::stream(QTcpSocket* socket)
{
    constexpr qint64 chunkSize = 64 * 1024;
    static const QByteArray chunk = QByteArray::number(chunkSize, 16) + "\r\n" + QByteArray(chunkSize, 'x') + "\r\n";
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    // A few chunks ahead of the client, no more: the test process keeps little.
    qint64 sent = socket->property("streamed").toLongLong();
    // At most four chunks, 256 KB, are queued for a socket. The count is kept on the socket
    // itself, since the ceiling applies to each connection while `m_streamed` adds them all up.
    while (socket->bytesToWrite() < 4 * chunkSize && sent < endlessCeiling) {
        socket->write(chunk);
        sent += chunkSize;
        m_streamed += chunkSize;
    }
    socket->setProperty("streamed", sent);
    // The closing chunk waits for an empty queue. After the disconnect the socket is no longer in
    // the connected state, so later `bytesWritten` signals return at the check above.
    if (sent >= endlessCeiling && socket->bytesToWrite() == 0) {
        socket->write("0\r\n\r\n");
        socket->disconnectFromHost();
    }
}

void LoopbackHttpServer::trickle(QTcpSocket* socket, QByteArray rest, int intervalMs)
{
    // The client may leave and the socket be deleted before the timer fires, so a plain pointer
    // could dangle.
    QPointer<QTcpSocket> alive(socket);
    QTimer::singleShot(intervalMs, this, [this, alive, rest, intervalMs] {
        if (!alive || alive->state() != QAbstractSocket::ConnectedState)
            return;
        alive->write(rest.left(1));
        // "abc" at 20 ms sends a byte at about 20, 40 and 60 ms and closes after the last. An
        // empty body just closes after one interval.
        if (rest.size() <= 1) {
            alive->disconnectFromHost();
            return;
        }
        trickle(alive, rest.mid(1), intervalMs);
    });
}

} // namespace kc::test
