/*
 * Plays both halves of an upload check: a multipart upload whose file name and contents are kept,
 * and a file list built from what was kept. `handle` tries the scripted redirect first, then the
 * upload, then the list, and answers anything else with 404. A fault works in one of three places:
 * in the loopback server (holding or dropping), in the body that is built, or in the way that body
 * is sent. A later upload replaces the stored file, so the list never shows more than one uploaded
 * entry.
 */
#include "tests/support/FakeLaserFileServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kc::test {

namespace {

// Sizes as laser file servers list them: "812 B", "9.80 KB", "1.20 MB".
QString sizeText(qsizetype bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(bytes);
    // Two decimals lose the exact count: 10035 bytes read "9.80 KB", so a client can compare sizes
    // only roughly.
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KB").arg(static_cast<double>(bytes) / 1024, 0, 'f', 2);
    return QStringLiteral("%1 MB").arg(static_cast<double>(bytes) / (1024 * 1024), 0, 'f', 2);
}

} // namespace

FakeLaserFileServer::FakeLaserFileServer()
    : m_server([this](const LoopbackHttpServer::Request& request) { return handle(request); })
{
}

void FakeLaserFileServer::setFault(Fault fault)
{
    // Holding and dropping are set for every fault, not just their own, so choosing another fault
    // also undoes what the last one switched on, including the holding that an answered upload
    // starts.
    m_fault = fault;
    m_server.setHolding(fault == Fault::uploadNeverAnswered);
    m_server.setDropAfter(fault == Fault::uploadCutOff ? cutOffBytes : -1);
}

void FakeLaserFileServer::setRedirect(Exchange exchange, int status, const QByteArray& location)
{
    m_redirect = Redirect{exchange, status, location};
}

LoopbackHttpServer::Response FakeLaserFileServer::handle(const LoopbackHttpServer::Request& request)
{
    const bool upload = request.method == "POST" && request.target == "/upload";
    const bool list = request.method == "GET" && request.target == "/upload?path=/";
    // A redirected upload returns here, before its body is read, so nothing is stored and no fault
    // applies. The redirect stays until another is set; the other exchange goes on as usual.
    if (m_redirect && (m_redirect->exchange == Exchange::upload ? upload : list)) {
        LoopbackHttpServer::Response moved{m_redirect->status, "Moved"};
        moved.headers.append({"Location", m_redirect->location});
        return moved;
    }
    if (upload) {
        LoopbackHttpServer::Response answer = receiveUpload(request);
        // The list is the next request: it is taken in and left unanswered.
        if (m_fault == Fault::listNeverAnswered)
            m_server.setHolding(true);
        return answer;
    }
    if (list)
        return listFiles();
    return {404, "not found"};
}

LoopbackHttpServer::Response FakeLaserFileServer::misbehaving(LoopbackHttpServer::Response answer, bool endless,
                                                              bool trickles, bool announcesAGigabyte)
{
    answer.endless = endless;
    if (trickles)
        answer.trickleMs = trickleMs;
    if (announcesAGigabyte) {
        answer.announcedLength = qint64(1) << 30;
        // With the connection kept open, the client waits for the rest of the gigabyte instead of
        // seeing an early close.
        answer.stallAfterBody = true;
    }
    return answer;
}

LoopbackHttpServer::Response FakeLaserFileServer::receiveUpload(const LoopbackHttpServer::Request& request)
{
    // These two refusals come before the parsing, so a file stored earlier stays in the list.
    if (m_fault == Fault::uploadStatus500EmptyBody)
        return {500, {}};
    if (m_fault == Fault::uploadBodySaysError)
        return {200, "Upload Error: card full"};

    const QByteArray contentType = request.header("Content-Type");
    const qsizetype boundaryAt = contentType.indexOf("boundary=");
    if (boundaryAt < 0)
        return {400, "no boundary"};
    // The 9 skips "boundary=": from "multipart/form-data; boundary=abc" comes "--abc". Everything
    // to the end of the header is taken, so the boundary has to come last.
    const QByteArray delimiter = "--" + contentType.mid(boundaryAt + 9);
    const QByteArray& body = request.body;
    const qsizetype fileHeader = body.indexOf("filename=\"");
    if (fileHeader < 0)
        return {400, "no file"};
    const qsizetype nameStart = fileHeader + 10;
    m_storedName = QString::fromUtf8(body.mid(nameStart, body.indexOf('"', nameStart) - nameStart));
    const qsizetype contentStart = body.indexOf("\r\n\r\n", fileHeader) + 4;
    // The file has to be the last part, as its end is found by the closing delimiter. The line
    // break before that belongs to the delimiter, not to the contents.
    const qsizetype contentEnd = body.indexOf("\r\n" + delimiter + "--", contentStart);
    m_storedContents = body.mid(contentStart, contentEnd - contentStart);
    // Answered as many laser file servers answer an upload: with the card's file list.
    return misbehaving(listing(), m_fault == Fault::uploadAnswerEndless, m_fault == Fault::uploadAnswerTrickles,
                       m_fault == Fault::uploadAnswerAnnouncesAGigabyte);
}

LoopbackHttpServer::Response FakeLaserFileServer::listFiles() const
{
    return misbehaving(listing(), m_fault == Fault::listEndless, m_fault == Fault::listTrickles,
                       m_fault == Fault::listAnnouncesAGigabyte);
}

LoopbackHttpServer::Response FakeLaserFileServer::listing() const
{
    if (m_fault == Fault::listNotJson)
        return {200, "<html>files</html>", "text/html"};

    QJsonArray files;
    // Listed even before an upload, so a client has to look for its own file by name.
    files.append(QJsonObject{{"name", "/config.yaml"}, {"size", "1.20 KB"}});
    if (!m_storedName.isEmpty() && m_fault != Fault::fileMissing) {
        QJsonObject entry{{"name", m_storedName}};
        if (m_fault == Fault::sizeNotText)
            entry.insert("size", m_storedContents.size() * 3);
        else if (m_fault == Fault::wrongSize)
            entry.insert("size", sizeText(m_storedContents.size() / 2 + 4096));
        else
            entry.insert("size", sizeText(m_storedContents.size()));
        files.append(entry);
    }
    return {200, QJsonDocument(QJsonObject{{"files", files}}).toJson(QJsonDocument::Compact), "application/json"};
}

} // namespace kc::test
