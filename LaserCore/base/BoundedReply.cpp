#include "LaserCore/base/BoundedReply.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>

namespace kc::BoundedReply {

std::chrono::milliseconds transferDeadline(std::chrono::milliseconds floor, qint64 bytes, qint64 bytesPerSecond)
{
    return floor + std::chrono::milliseconds(std::max<qint64>(bytes, 0) * 1000 / std::max<qint64>(bytesPerSecond, 1));
}

QCoro::Task<Outcome> read(QNetworkReply* reply, qint64 replyBytes, std::chrono::milliseconds deadline,
                          std::stop_token stop)
{
    struct State {
        std::optional<Ending> ending;
        QByteArray body;
    };
    auto state = std::make_shared<State>();
    const QPointer<QNetworkReply> guard(reply);
    // Aborted from the reply's own signals, in place: a posted abort would wait behind every
    // piece of body already queued for the reply.
    const auto end = [reply, state](Ending ending) {
        if (state->ending)
            return;
        state->ending = ending;
        if (reply->isRunning())
            reply->abort();
    };
    const auto take = [reply, replyBytes, state, end] {
        if (state->ending)
            return;
        state->body += reply->read(replyBytes + 1 - state->body.size());
        if (state->body.size() > replyBytes)
            end(Ending::tooLarge);
    };
    // Qt's HTTP thread reads ahead of the reader into a buffer of this size. Said now, and again
    // once the request has been handed to that thread: a request with a body is handed over from
    // the event loop, and a setting made before that is lost, so the thread would read without
    // bound. The second setting is queued behind the hand-over.
    reply->setReadBufferSize(replyBytes + 1);
    QMetaObject::invokeMethod(
        reply, [reply, replyBytes] { reply->setReadBufferSize(replyBytes + 1); }, Qt::QueuedConnection);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, replyBytes, end] {
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > replyBytes)
            end(Ending::tooLarge);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [end] { end(Ending::pastDeadline); });
    timer->start(std::min(deadline, std::chrono::milliseconds(INT_MAX)));
    {
        // The stopper is in the middle of its own work (and may be on another thread): the abort,
        // which finishes the reply and so resumes this task, is posted to the reply. The callback
        // is gone before the reply is, since it lives only while this waits.
        const std::stop_callback onStop(stop, [reply, end] {
            QMetaObject::invokeMethod(reply, [end] { end(Ending::stopped); }, Qt::QueuedConnection);
        });
        // QCoro's awaiter of a reply wakes also when the reply is deleted under it (its network
        // client gone), which the bare finished signal never would.
        if (!reply->isFinished())
            co_await guard.get();
    }
    if (guard) {
        timer->stop();
        // What came with the end of the reply.
        take();
    }
    co_return Outcome{state->ending.value_or(Ending::finished), std::move(state->body)};
}

} // namespace kc::BoundedReply
