#include "tests/support/LoopbackHttpServer.h"

#include <QTcpSocket>

namespace kc::test {

namespace {

const QByteArray headerEnd("\r\n\r\n");

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// Parses `buffer` when it holds one whole request; otherwise returns false and waits for more.
bool parseRequest(const QByteArray& buffer, LoopbackHttpServer::Request& request)
{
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
    m_server.listen(QHostAddress::LocalHost, 0);
}

QString LoopbackHttpServer::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

void LoopbackHttpServer::accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            Request request;
            if (!parseRequest(*buffer, request))
                return;
            buffer->clear();
            m_requests.append(request);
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
    const Held held = m_held.takeAt(index);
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
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status)
        + "\r\nContent-Type: " + response.contentType + "\r\nContent-Length: "
        + QByteArray::number(response.announcedLength >= 0 ? response.announcedLength : response.body.size())
        + "\r\nConnection: close\r\n\r\n" + response.body;
    socket->write(reply);
    if (!response.stallAfterBody)
        socket->disconnectFromHost();
}

} // namespace kc::test
