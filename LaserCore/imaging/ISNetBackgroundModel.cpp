/*
 * Puts a digest-checked model file at its configured path, going to the network only when the file
 * there is missing, has the wrong size or fails its hash. ensureModel registers a record for the
 * path, runs verifyOrDownload, then removes the record and wakes the callers that queued on it. A
 * download streams into the partial file, hashing each piece as it is written, and is renamed into
 * place only once the digest matches. The shared maps have no lock, so they stay on the UI thread;
 * only the hashing of an existing file runs on a worker.
 */
#include "LaserCore/imaging/ISNetBackgroundModel.h"

#include "LaserCore/base/BoundedReply.h"
#include "LaserCore/base/UserError.h"
#include "LaserCore/base/WorkerThreads.h"
#include "LaserCore/imaging/ISNetBackgroundFailure.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cerrno>
#include <coroutine>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <unistd.h>
#include <vector>

namespace kc::ISNetBackground {

namespace {

constexpr qsizetype pieceSize = 65'536;

// A download in progress for one model path; later callers wait for its end.
struct RunningDownload {
    bool finished = false;
    std::exception_ptr failure;
    std::vector<std::coroutine_handle<>> waiters;

    void finish(std::exception_ptr outcome)
    {
        finished = true;
        failure = std::move(outcome);
        // Resumed from the event loop, not from inside the finishing coroutine.
        for (std::coroutine_handle<> waiter : std::exchange(waiters, {}))
            QTimer::singleShot(0, QCoreApplication::instance(), [waiter] { waiter.resume(); });
    }
};

// Suspends a caller until finish() runs. It returns no outcome: ensureModel reads that from the
// record's failure field, which is null after a success.
struct AwaitDownload {
    std::shared_ptr<RunningDownload> running;
    bool await_ready() const noexcept { return running->finished; }
    void await_suspend(std::coroutine_handle<> waiter) { running->waiters.push_back(waiter); }
    void await_resume() const noexcept {}
};

// UI thread only, like ensureModel.
QHash<QString, std::shared_ptr<RunningDownload>>& runningDownloads()
{
    static QHash<QString, std::shared_ptr<RunningDownload>> running;
    return running;
}

// Model files (path and digest) whose content was checked in this process.
QSet<QString>& verifiedModels()
{
    static QSet<QString> verified;
    return verified;
}

// The digest is part of the key so that a new digest for the same path forces a fresh check; lower
// case makes both spellings of one digest equal.
QString verifiedKey(const ModelSource& source)
{
    return source.path + QLatin1Char('\n') + source.digest.toLower();
}

// Waits until the reply has bytes to read or has finished; false when nothing came within the
// limit.
struct ReplyActivity {
    QNetworkReply* reply;
    std::chrono::milliseconds limit;

    struct State {
        std::coroutine_handle<> waiter;
        // The first signal wins: readyRead, finished and the timeout can follow one another, and a
        // coroutine may be resumed only once per suspension.
        bool resumed = false;
        bool timedOut = false;
        QTimer* timer = nullptr;
        QMetaObject::Connection connections[3];
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    bool await_ready() const { return reply->bytesAvailable() > 0 || reply->isFinished(); }

    void await_suspend(std::coroutine_handle<> waiter)
    {
        state->waiter = waiter;
        // Children of the reply: if the download is torn down while waiting, they go with it.
        state->timer = new QTimer(reply);
        state->timer->setSingleShot(true);
        // Held weakly, so a signal that arrives after the awaiter is gone finds no state and does
        // nothing.
        auto wake = [weak = std::weak_ptr<State>(state)](bool timedOut) {
            const std::shared_ptr<State> held = weak.lock();
            if (!held || held->resumed)
                return;
            held->resumed = true;
            held->timedOut = timedOut;
            for (QMetaObject::Connection& connection : held->connections)
                QObject::disconnect(connection);
            held->timer->deleteLater();
            // Resumed from the event loop, because the coroutine may destroy the reply whose
            // signal is still being delivered. The reply is also the context object, so destroying
            // it first cancels the resume.
            QTimer::singleShot(0, held->timer->parent(), [waiter = held->waiter] { waiter.resume(); });
        };
        state->connections[0] = QObject::connect(reply, &QNetworkReply::readyRead, reply, [wake] { wake(false); });
        state->connections[1] = QObject::connect(reply, &QNetworkReply::finished, reply, [wake] { wake(false); });
        state->connections[2] = QObject::connect(state->timer, &QTimer::timeout, reply, [wake] { wake(true); });
        state->timer->start(limit);
    }

    bool await_resume() const { return !state->timedOut; }
};

// Empty when the file cannot be opened or read; the caller treats that like a wrong digest.
QString fileDigest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return hexDigest(hash.result());
}

// Both references point into verifyOrDownload's coroutine frame, which stays alive while it awaits
// this task; they must outlive every suspension here.
QCoro::Task<void> download(const ModelSource& source, const Progress& progress)
{
    QDir().mkpath(QFileInfo(source.path).absolutePath());
    QFile::remove(source.partialPath());

    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(source.address)};
    // An https address may not be redirected to plain http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Owned by the manager, which aborts and deletes it on every way out of this function.
    QNetworkReply* const reply = manager.get(request);
    // Caps what the reply holds in memory; the loop below must keep draining it for the transfer
    // to go on.
    reply->setReadBufferSize(pieceSize);

    QFile file(source.partialPath());
    try {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        QByteArray buffer;
        buffer.reserve(pieceSize);
        qint64 received = 0;
        qint64 written = 0;
        double reported = 0.0;
        // Hash and file take the same bytes, so the digest describes what was written. Resizing to
        // 0 keeps the reserved memory for the next piece.
        auto writeBuffer = [&] {
            hash.addData(buffer);
            if (file.write(buffer) != buffer.size())
                throw Failure(Failure::Kind::download);
            written += buffer.size();
            buffer.resize(0);
        };

        const QDeadlineTimer deadline(source.deadline());
        for (;;) {
            // Named: this compiler mishandles awaiter temporaries that own memory.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration());
            // The shorter limit wins: with a 30 s stall limit and 12 s left overall, the wait ends
            // after 12 s. Rounding up keeps a last fraction of a millisecond from becoming 0.
            ReplyActivity activity{reply, std::min(source.stallLimit, left)};
            const bool active = co_await activity;
            if (!active || deadline.hasExpired())
                throw Failure(Failure::Kind::download);
            // Opened on the first activity only, once the status is known, so the body of an error
            // page never reaches the disk.
            if (!file.isOpen()) {
                // The status after any redirects: the reply reports the last response's.
                if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
                    throw Failure(Failure::Kind::download);
                if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    throw Failure(Failure::Kind::download);
            }
            while (reply->bytesAvailable() > 0) {
                // Reads only what still fits, so the buffer never passes pieceSize. A full buffer
                // is emptied below, so the room asked for is never 0.
                const QByteArray piece = reply->read(pieceSize - buffer.size());
                received += piece.size();
                // More than the model's size can never be the model: stop before the disk fills.
                if (received > source.byteSize)
                    throw Failure(Failure::Kind::damaged);
                buffer.append(piece);
                if (buffer.size() >= pieceSize) {
                    writeBuffer();
                    const double fraction = std::min(double(written) / double(source.byteSize), 1.0);
                    // Reports in steps of at least 1%: for a 10,000,000 byte model one piece is
                    // 0.66%, so the first call comes after the second piece, with 0.0131.
                    if (fraction - reported >= 0.01) {
                        if (progress)
                            progress(fraction);
                        reported = fraction;
                    }
                }
            }
            // Tested after the inner loop, so bytes that arrived together with the end are still
            // read.
            if (reply->isFinished())
                break;
        }
        if (reply->error() != QNetworkReply::NoError)
            throw Failure(Failure::Kind::download);
        writeBuffer();
        // The content must be on the disk before the rename, or a power cut could leave the final
        // name on an incomplete file.
        if (!file.flush() || ::fsync(file.handle()) != 0)
            throw Failure(Failure::Kind::download);
        file.close();
        // This also catches a transfer that ended short, since only an excess of bytes is checked
        // in the loop.
        if (hexDigest(hash.result()) != source.digest.toLower())
            throw Failure(Failure::Kind::damaged);
    } catch (const Failure&) {
        file.close();
        QFile::remove(source.partialPath());
        throw;
    } catch (...) {
        // Any other exception, such as one from the progress callback, becomes a download failure.
        file.close();
        QFile::remove(source.partialPath());
        throw Failure(Failure::Kind::download);
    }

    // rename(2) replaces a wrong-sized old model in one step, so no moment is left without one.
    const QByteArray from = QFile::encodeName(source.partialPath());
    const QByteArray to = QFile::encodeName(source.path);
    if (::rename(from.constData(), to.constData()) != 0)
        throw UserError(QString::fromLocal8Bit(std::strerror(errno)));
    if (progress)
        progress(1.0);
}

QCoro::Task<void> verifyOrDownload(ModelSource source, Progress progress)
{
    if (isModelCached(source)) {
        const QString path = source.path;
        // Tasks and futures are named before they are awaited: g++ 12 destroys temporaries inside a
        // co_await expression twice.
        QFuture<QString> hashing = WorkerThreads::run([path] { return fileDigest(path); });
        const QString found = co_await hashing;
        if (!found.isEmpty() && found == source.digest.toLower())
            co_return;
        // Damaged or replaced: never hand it to the runtime.
        QFile::remove(source.path);
    }
    QCoro::Task<void> downloading = download(source, progress);
    co_await std::move(downloading);
}

} // namespace

bool ModelSource::configured() const
{
    static const QRegularExpression hexDigits(QStringLiteral("^[0-9a-fA-F]{64}$"));
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The positive size also protects the progress division in download.
    return url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http"))
        && !url.host().isEmpty() && byteSize > 0 && hexDigits.match(digest).hasMatch() && !path.isEmpty();
}

std::chrono::milliseconds ModelSource::deadline() const
{
    return BoundedReply::transferDeadline(deadlineFloor, byteSize, slowestRate);
}

QString ModelSource::standardPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/models/matte-v1.onnx");
}

bool isModelCached(const ModelSource& source)
{
    if (!source.configured())
        return false;
    const QFileInfo info(source.path);
    return info.isFile() && info.size() == source.byteSize;
}

QCoro::Task<void> ensureModel(ModelSource source, Progress progress)
{
    if (!source.configured())
        throw Failure(Failure::Kind::download);
    // Looped because an earlier-woken waiter may already have registered a new download for this
    // path, for instance with another digest.
    for (;;) {
        const std::shared_ptr<RunningDownload> running = runningDownloads().value(source.path);
        if (!running)
            break;
        AwaitDownload awaiting{running};
        co_await awaiting;
        if (running->failure)
            std::rethrow_exception(running->failure);
    }
    if (isModelCached(source) && verifiedModels().contains(verifiedKey(source)))
        co_return;

    const auto running = std::make_shared<RunningDownload>();
    runningDownloads().insert(source.path, running);
    std::exception_ptr outcome;
    try {
        QCoro::Task<void> checking = verifyOrDownload(source, std::move(progress));
        co_await std::move(checking);
        verifiedModels().insert(verifiedKey(source));
    } catch (...) {
        outcome = std::current_exception();
    }
    // Done after success and failure alike: a finished record left in the map would make later
    // callers loop without suspending, or rethrow an old failure.
    runningDownloads().remove(source.path);
    running->finish(outcome);
    if (outcome)
        std::rethrow_exception(outcome);
}

QString hexDigest(const QByteArray& digest)
{
    return QString::fromLatin1(digest.toHex());
}

} // namespace kc::ISNetBackground
