#pragma once

#include "tests/support/LoopbackHttpServer.h"

#include <QByteArray>
#include <QString>

namespace kc::test {

// Plays the laser's own HTTP file server: POST /upload stores the multipart file part, and
// GET /upload?path=/ lists what is stored as {"files":[{"name":…,"size":…}]}. Faults can be
// scripted to test every way an upload can go wrong.
class FakeLaserFileServer {
public:
    enum class Fault {
        none,
        uploadStatus500EmptyBody, // the upload answers 500 with no body
        uploadBodySaysError,      // the upload answers 200 with "Error" in the body
        fileMissing,              // the list does not hold the uploaded file
        wrongSize,                // the list reports a size far from the uploaded one
        listNotJson,              // the list is not JSON
        sizeNotText,              // the list gives the size as a number, not text
    };

    FakeLaserFileServer();

    void setFault(Fault fault) { m_fault = fault; }

    QString host() const { return m_server.host(); }
    const QList<LoopbackHttpServer::Request>& requests() const { return m_server.requests(); }

    QString storedName() const { return m_storedName; }
    QByteArray storedContents() const { return m_storedContents; }

private:
    LoopbackHttpServer::Response handle(const LoopbackHttpServer::Request& request);
    LoopbackHttpServer::Response receiveUpload(const LoopbackHttpServer::Request& request);
    LoopbackHttpServer::Response listFiles() const;

    Fault m_fault = Fault::none;
    QString m_storedName;
    QByteArray m_storedContents;
    LoopbackHttpServer m_server;
};

} // namespace kc::test
