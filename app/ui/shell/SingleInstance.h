#pragma once

#include "app/ui/shell/LaunchRequest.h"

#include <QObject>
#include <QProcessEnvironment>
#include <QString>

#include <chrono>

class QLocalServer;
class QLocalSocket;
class QTimer;

namespace kc {

// One running copy of the application per user. The first launch listens on a local socket;
// a later launch hands its request (files, reopen, activation token) to it and ends.
//
// The socket lives in the user's runtime folder (XDG_RUNTIME_DIR) or, without one, in a folder of
// our own under the temporary folder that only the user can enter; the socket itself is
// user-only as well. The running copy holds an exclusive lock (flock) on a file beside the socket
// for as long as it runs; the system lets it go when the process ends, however it ends. So a
// socket whose lock is free was left by a crash and is replaced, and a socket whose lock is held
// is never touched: a later launch that cannot hand its request over in a few seconds (the
// running copy is busy or out of descriptors) says so and ends, and the running copy keeps its
// socket, its design and its laser link.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Outcome {
        running,      // this process is the running copy and now receives later launches
        handedOver,   // the running copy has the request: this process should end (exit code 0)
        unreachable,  // a running copy holds the socket but did not take the request (exit code 1)
        unavailable,  // no private folder or socket could be had: carry on as a copy of its own
    };

    // What a launch that could not reach the running copy says before it ends.
    static inline const QString unreachableMessage
        = QStringLiteral("Kestrelcut is already running and could not be reached.");

    // The socket's path for this user, or empty when no private folder can be had. Creates our
    // own folder when XDG_RUNTIME_DIR is unset or not private.
    static QString serverPath(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

    explicit SingleInstance(QString serverPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Becomes the running copy, or hands `request` to the one that is. A later launch tries again
    // for `patience` before it gives up.
    Outcome settle(const LaunchRequest& request);

    static constexpr std::chrono::milliseconds defaultPatience{5'000};
    void setPatience(std::chrono::milliseconds patience) { patience_ = patience; }

    // A connection that has not delivered a whole message by then is closed; no more than
    // `maxConnections` are open at once, and a connection beyond them is closed at once.
    static constexpr std::chrono::milliseconds defaultConnectionDeadline{3'000};
    static constexpr int maxConnections = 8;
    void setConnectionDeadline(std::chrono::milliseconds deadline) { connectionDeadline_ = deadline; }

signals:
    // A later launch's request, as sent; only well-formed messages arrive here.
    void requested(const kc::LaunchRequest& request);

private:
    bool deliver(const LaunchRequest& request, std::chrono::milliseconds wait);
    bool listen();
    void keepListening();
    void accept();
    void read(QLocalSocket* socket);

    QString serverPath_;
    QLocalServer* server_ = nullptr;
    QTimer* listenWatch_ = nullptr;
    // The lock on the file beside the socket, held while this copy runs; -1 when not held.
    int lockFile_ = -1;
    int openConnections_ = 0;
    std::chrono::milliseconds patience_ = defaultPatience;
    std::chrono::milliseconds connectionDeadline_ = defaultConnectionDeadline;
};

} // namespace kc
