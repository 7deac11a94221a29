#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <stop_token>

class QNetworkReply;

namespace kc::BoundedReply {

// How a bounded request ended.
enum class Ending { finished, tooLarge, pastDeadline, stopped };

// What a bounded request came to: how it ended, and as much of its body as was taken (at most
// one byte past the limit; nothing of a body refused for the length it announced).
struct Outcome {
    Ending ending = Ending::finished;
    QByteArray body;
};

// Waits for `reply` to finish, ending it at once when its body (announced or received) is longer
// than `replyBytes`, when `deadline` has passed, or when `stop` is requested. The body is taken
// out of the reply as it comes, so Qt's own buffer never waits on a reader, and at most one byte
// past the limit is ever kept: enough to tell that the body is too long. Anything else that ends
// the reply (an abort of the caller's, a failure) ends the wait as `finished`, with the reply's
// error for the caller to read. The reply stays the caller's.
// A whole transfer's deadline: `floor`, plus the time `bytes` take at `bytesPerSecond`.
std::chrono::milliseconds transferDeadline(std::chrono::milliseconds floor, qint64 bytes, qint64 bytesPerSecond);

QCoro::Task<Outcome> read(QNetworkReply* reply, qint64 replyBytes, std::chrono::milliseconds deadline,
                          std::stop_token stop);

} // namespace kc::BoundedReply
