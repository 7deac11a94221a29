#pragma once

#include "tests/support/LoopbackHttpServer.h"

#include <QByteArray>
#include <QString>

#include <optional>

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
        // A hostile or broken server at the laser's address: the upload's answer or the list
        // never ends, comes a byte every `trickleMs`, announces a body of a gigabyte, or never
        // comes at all (the request is taken in and the connection kept open).
        uploadAnswerEndless,
        uploadAnswerTrickles,
        uploadAnswerAnnouncesAGigabyte,
        uploadNeverAnswered,
        listEndless,
        listTrickles,
        listAnnouncesAGigabyte,
        listNeverAnswered,
        // The server goes away while the upload is being sent: the connection is reset once
        // `cutOffBytes` of it have arrived.
        uploadCutOff,
    };

    // The exchange a redirect answers.
    enum class Exchange { upload, list };

    FakeLaserFileServer();

    void setFault(Fault fault);
    // Answers `exchange` with `status` (a redirect's) naming `location`, and the body "Moved".
    void setRedirect(Exchange exchange, int status, const QByteArray& location);

    QString host() const { return m_server.host(); }
    const QList<LoopbackHttpServer::Request>& requests() const { return m_server.requests(); }
    // The request left unanswered by a "never answered" fault, and whether its client keeps the
    // connection open.
    qsizetype unansweredCount() const { return m_server.heldCount(); }
    bool unansweredOpen() const { return m_server.heldOpen(); }
    // The bytes of endless answers sent so far.
    qint64 streamed() const { return m_server.streamed(); }

    // The pause between the bytes of a trickled answer.
    static constexpr int trickleMs = 20;
    // How much of an upload arrives before a cut-off one is dropped: a job larger than this (and
    // than what the line holds) is still being sent then.
    static constexpr qint64 cutOffBytes = 64 * 1024;
    // The connections taken in so far.
    int connectionCount() const { return m_server.connectionCount(); }
    // The connections dropped by a cut-off fault.
    int droppedCount() const { return m_server.droppedCount(); }

    QString storedName() const { return m_storedName; }
    QByteArray storedContents() const { return m_storedContents; }

private:
    LoopbackHttpServer::Response handle(const LoopbackHttpServer::Request& request);
    LoopbackHttpServer::Response receiveUpload(const LoopbackHttpServer::Request& request);
    LoopbackHttpServer::Response listFiles() const;
    LoopbackHttpServer::Response listing() const;
    static LoopbackHttpServer::Response misbehaving(LoopbackHttpServer::Response answer, bool endless, bool trickles,
                                                    bool announcesAGigabyte);

    Fault m_fault = Fault::none;
    struct Redirect {
        Exchange exchange;
        int status;
        QByteArray location;
    };
    std::optional<Redirect> m_redirect;
    QString m_storedName;
    QByteArray m_storedContents;
    LoopbackHttpServer m_server;
};

} // namespace kc::test
