#pragma once

#include "LaserCore/base/UserError.h"
#include "LaserCore/gcode/GCodeLines.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>

class QNetworkAccessManager;

namespace kc {

class GrblConnection;

// Puts a generated job on the laser's SD card through the laser's own HTTP file server, checks
// that it arrived whole, and starts it there.
namespace OnboardJob {

// The name every job is stored under on the card.
inline const QString defaultFileName = QStringLiteral("/kestrelcut.gcode");

// The upload or its verification failed; what() is the user's sentence.
class Failure : public UserError {
public:
    enum class Kind { uploadFailed, verifyFailed, startFailed };

    static Failure uploadFailed(const QString& reason);
    static Failure verifyFailed(const QString& reason);
    // The controller answered "$SD/Run=" with an error; `reason` is that error's sentence.
    static Failure startFailed(const QString& reason);

    Kind kind() const { return m_kind; }
    QString reason() const { return m_reason; }

private:
    Failure(Kind kind, const QString& reason, const QString& sentence);

    Kind m_kind;
    QString m_reason;
};

// How much the laser's web server may send and how long it may take. Anything on the laser's
// network can answer at its address, so every reply is bounded in size and in time. The
// application runs the defaults; tests shorten them.
struct Limits {
    // The most of a reply's body that is read, the upload's answer and the file list alike: laser
    // file servers commonly answer an upload with the card's file list. 256 KiB lists some
    // thousands of files; a longer reply fails.
    qint64 replyBytes = 256 * 1024;
    // The upload fails when the line stays quiet this long: the card may take a while to store
    // the last piece before the laser answers.
    std::chrono::milliseconds quietLimit = std::chrono::seconds(120);
    // The whole upload may take `uploadFloor` plus its body's time at `slowestUploadRate`
    // (bytes a second). The floor is the quiet limit, which a working upload may use up once;
    // the rate is that of a laser on weak Wi-Fi writing to a slow card, so only a server that
    // holds the exchange open without really taking the job reaches the end.
    std::chrono::milliseconds uploadFloor = std::chrono::seconds(120);
    qint64 slowestUploadRate = 16 * 1024;
    // The whole file-list request: a laser lists its card in a few seconds.
    std::chrono::milliseconds fileListDeadline = std::chrono::seconds(30);

    // The upload's whole deadline for a request body of `bodyBytes`.
    std::chrono::milliseconds uploadDeadline(qint64 bodyBytes) const;
};

// The sentence of a request that ran out of time, whether the line went quiet or the exchange
// outlasted its deadline.
inline const QString timedOut = QStringLiteral("The request timed out.");

// The lines joined with "\n", plus one final "\n", as UTF-8.
QByteArray fileContents(const QStringList& lines);

// The multipart/form-data body the laser's file server expects for one file.
QByteArray multipartBody(const QByteArray& contents, const QString& fileName, const QString& boundary);

// Reads a file list's size text ("2.5 KB", "812 B", "812") as bytes; nothing when unreadable.
std::optional<double> sizeInBytes(const QString& sizeText);

// `host` is the laser's name or address, optionally with ":port".
// Uploads the job to http://<host>/upload and verifies it against the card's file list.
// Throws Failure, or NetworkError when the request itself failed (told as the upload's failure:
// refused, or the connection broken off) or ran past `limits` in time (`timedOut`); an answer
// longer than `limits.replyBytes` is a refused upload that says so. Redirects are never followed:
// one answering the upload or the file list fails the upload with its status. A stop requested
// through `stop` aborts the request under way at once (the connection is closed) and throws
// Cancelled; with the stop already requested nothing is sent.
QCoro::Task<void> upload(QString host, QStringList lines, QString fileName, QNetworkAccessManager& session,
                         Limits limits = {}, std::stop_token stop = {});
// The same for a generated job: its shared text is sent as it is, read piece by piece while the
// request goes out, so a photo job of millions of lines is never copied.
QCoro::Task<void> upload(QString host, GCodeLines lines, QString fileName, QNetworkAccessManager& session,
                         Limits limits = {}, std::stop_token stop = {});

// Checks http://<host>/upload?path=/ lists the file with a plausible size. A list longer than
// `limits.replyBytes` is unreadable; a redirect fails as for upload; time and `stop` as for upload.
QCoro::Task<void> verify(QString host, QString fileName, std::int64_t expectedBytes, QNetworkAccessManager& session,
                         Limits limits = {}, std::stop_token stop = {});

// How long start waits for the controller's answer to "$SD/Run=".
inline constexpr double startAnswerWait = 2.0;

// Starts the file on the card with "$SD/Run=<fileName>". Waits up to `answerWait` seconds for
// the controller's answer: an "error:" answer throws Failure (startFailed) rather than leaving a
// job that never began looking started; a link that is down, an alarm or a reset throws its
// GrblError. No answer at all is taken as started: some controllers answer only when the file
// is done. `connection` must outlive the task.
QCoro::Task<void> start(GrblConnection& connection, QString fileName = defaultFileName,
                        double answerWait = startAnswerWait);

} // namespace OnboardJob

} // namespace kc
