#pragma once

#include "app/ui/shell/LaunchRequest.h"

#include <QObject>
#include <QProcessEnvironment>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace kc {

// One running copy of the application per user. The first launch listens on a local socket;
// a later launch hands its request (files, reopen, activation token) to it and ends.
//
// The socket lives in the user's runtime folder (XDG_RUNTIME_DIR) or, without one, in a folder of
// our own under the temporary folder that only the user can enter; the socket itself is
// user-only as well. Launches settle one at a time under a lock file beside the socket, so two
// launches at once end with one server, and a socket left behind by a crash (one nobody answers
// on) is removed and listened on afresh.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Outcome {
        running,      // this process is the running copy and now receives later launches
        handedOver,   // the running copy has the request: this process should end (exit code 0)
        unavailable,  // no private folder or socket could be had: carry on as a copy of its own
    };

    // The socket's path for this user, or empty when no private folder can be had. Creates our
    // own folder when XDG_RUNTIME_DIR is unset or not private.
    static QString serverPath(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

    explicit SingleInstance(QString serverPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Becomes the running copy, or hands `request` to the one that is.
    Outcome settle(const LaunchRequest& request);

    // A connection that has not delivered a whole message by then is closed.
    static constexpr int connectionLimitMs = 10'000;

signals:
    // A later launch's request, as sent; only well-formed messages arrive here.
    void requested(const kc::LaunchRequest& request);

private:
    enum class Delivery { delivered, noServer, failed };
    Delivery sendTo(const LaunchRequest& request);
    bool listen();
    void accept();
    void read(QLocalSocket* socket);

    QString serverPath_;
    QLocalServer* server_ = nullptr;
};

} // namespace kc
