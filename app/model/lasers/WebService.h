#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace kc {

class CancelToken;
class Defaults;

// The maker's web service: the laser checks, the photo page, the installation count and the
// laser reports all live under one base address. The address can be moved, for a local stand-in
// or the real service: the environment variable first, then the preference key; the built-in
// default lies on the reserved domain kestrelcut.invalid, so nothing real is contacted until
// someone points it elsewhere.
//
// What travels there (an e-mail address, a photo, the device's identifier, access keys) must
// not cross the network in the clear: only https is used, except plain http to this computer
// itself (a stand-in while developing, the tests' fakes).
namespace WebService {

inline constexpr char environmentVariable[] = "KESTRELCUT_SERVICE_URL";
inline const QString preferenceKey = QStringLiteral("webServiceURL");
inline constexpr char defaultBase[] = "https://kestrelcut.invalid/";

// The base address in force, ending in "/"; nothing when the address in force is not one the
// service may be reached at (not absolute, not https, plain http to another computer). A setting
// that is wrong is not replaced by the default: the calls fail as an unreachable service would.
std::optional<QUrl> base(const Defaults& defaults,
                         const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// `path` ("api/lasers") below the base; nothing when there is no usable base.
std::optional<QUrl> endpoint(const QString& path, const Defaults& defaults,
                             const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// https anywhere, http only to a loopback host.
bool mayContact(const QUrl& address);

// What came back: the HTTP status when a reply arrived (whatever the status), and its body.
struct Reply {
    std::optional<int> status;
    QByteArray body;
};

// Whether a redirect from `from` to `to` is followed: to https anywhere, and to plain http only
// on this computer when the request itself went to this computer. A redirect is otherwise a way
// to send the request (its body included) somewhere in the clear.
bool mayFollowRedirect(const QUrl& from, const QUrl& to);

// What one call may take besides its quiet-line time-out: the most of a reply's body it has any
// use for, and a deadline for the whole exchange, however steadily the bytes come.
struct Limits {
    qint64 replyBytes;
    std::chrono::milliseconds deadline;
};

// The reply of the small JSON calls (a status, a record, the update feed) is well under this.
inline constexpr qint64 smallReplyBytes = 64 * 1024;
// The whole exchange of a call may last this many times its quiet-line time-out.
inline constexpr int deadlineFactor = 2;
inline Limits smallReply(std::chrono::milliseconds timeout)
{
    return {smallReplyBytes, deadlineFactor * timeout};
}

// One request on the UI thread's HTTP client. Nothing is sent for an address that `mayContact`
// refuses or that lies on the reserved domain; both give a reply without status, as a transport
// failure does. `body` given: a POST of that JSON with the header "Content-Type:
// application/json" and no other header of ours; none: a GET that never takes a cached reply.
// The request fails (a reply without status) when the line stays quiet for `timeout`, when the
// exchange outlasts `limits.deadline`, when the reply's body (announced or received) is larger
// than `limits.replyBytes`, on a redirect that `mayFollowRedirect` refuses, and when the
// transfer breaks off after the reply began.
// Cancelling `token` aborts the request under way (the connection is closed) and gives a reply
// without status; with the token already cancelled nothing is sent.
QCoro::Task<Reply> send(QNetworkAccessManager& network, std::optional<QUrl> address,
                        std::optional<QByteArray> body, std::chrono::milliseconds timeout, Limits limits,
                        std::shared_ptr<const CancelToken> token = nullptr);

} // namespace WebService

} // namespace kc
