#include "app/ui/shell/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kc {

namespace {

constexpr int connectTimeoutMs = 2'000;
constexpr int writeTimeoutMs = 5'000;
constexpr int lockTimeoutMs = 10'000;
constexpr auto socketName = "kestrelcut.instance";

// A folder only this user can enter: ours, a real folder (not a link to one), no access for
// group or others.
bool isPrivateFolder(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::getuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// Our own folder under the temporary folder, made private if it is not there yet. A folder of
// that name that someone else owns, or that is a link, is refused rather than repaired.
QString ownFolder(const QProcessEnvironment& environment)
{
    QString temporary = environment.value(QStringLiteral("TMPDIR"));
    if (!QDir::isAbsolutePath(temporary))
        temporary = QStringLiteral("/tmp");
    const QString folder = QDir(temporary).filePath(QStringLiteral("kestrelcut-%1").arg(::getuid()));
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), S_IRWXU) != 0 && errno != EEXIST)
        return {};
    struct stat info {};
    if (::lstat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid())
        ::chmod(native.constData(), S_IRWXU);
    return isPrivateFolder(folder) ? folder : QString();
}

bool fitsSocketAddress(const QString& path)
{
    return QFile::encodeName(path).size() < qsizetype(sizeof(sockaddr_un::sun_path));
}

} // namespace

QString SingleInstance::serverPath(const QProcessEnvironment& environment)
{
    const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    if (QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime)) {
        const QString path = QDir(runtime).filePath(QLatin1String(socketName));
        if (fitsSocketAddress(path))
            return path;
    }
    const QString folder = ownFolder(environment);
    if (folder.isEmpty())
        return {};
    const QString path = QDir(folder).filePath(QLatin1String(socketName));
    return fitsSocketAddress(path) ? path : QString();
}

SingleInstance::SingleInstance(QString serverPath, QObject* parent)
    : QObject(parent)
    , serverPath_(std::move(serverPath))
{
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Outcome SingleInstance::settle(const LaunchRequest& request)
{
    if (serverPath_.isEmpty())
        return Outcome::unavailable;
    // Under the lock, either someone answers on the socket or nobody will until we listen: a
    // socket nobody answers on is a crashed copy's, and is replaced.
    QLockFile lock(serverPath_ + QStringLiteral(".lock"));
    lock.setStaleLockTime(0); // a lock is stale only when its process is gone, however old
    if (!lock.tryLock(lockTimeoutMs))
        return Outcome::unavailable;
    switch (sendTo(request)) {
    case Delivery::delivered:
        return Outcome::handedOver;
    case Delivery::failed:
        return Outcome::unavailable;
    case Delivery::noServer:
        break;
    }
    return listen() ? Outcome::running : Outcome::unavailable;
}

SingleInstance::Delivery SingleInstance::sendTo(const LaunchRequest& request)
{
    QLocalSocket socket;
    socket.connectToServer(serverPath_);
    if (!socket.waitForConnected(connectTimeoutMs)) {
        const bool nobodyThere = socket.error() == QLocalSocket::ServerNotFoundError
            || socket.error() == QLocalSocket::ConnectionRefusedError;
        return nobodyThere ? Delivery::noServer : Delivery::failed;
    }
    socket.write(request.framed());
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(writeTimeoutMs))
            return Delivery::failed;
    }
    socket.disconnectFromServer();
    return Delivery::delivered;
}

bool SingleInstance::listen()
{
    QLocalServer::removeServer(serverPath_);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(serverPath_)) {
        delete server;
        return false;
    }
    server_ = server;
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(connectionLimitMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        // Bytes may have arrived before the connection was taken.
        if (socket->bytesAvailable() > 0)
            read(socket);
    }
}

// One message per connection: the length, then the body. A length past the limit or a body that
// does not read as a request ends the connection without a word.
void SingleInstance::read(QLocalSocket* socket)
{
    if (socket->bytesAvailable() < 4)
        return;
    char header[4];
    socket->peek(header, 4);
    const quint32 length = qFromBigEndian<quint32>(header);
    if (length > quint32(LaunchRequest::maxBodySize)) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    if (socket->bytesAvailable() < 4 + qint64(length))
        return;
    socket->read(4);
    const std::optional<LaunchRequest> request = LaunchRequest::fromBody(socket->read(length));
    socket->abort();
    socket->deleteLater();
    if (request)
        emit requested(*request);
}

} // namespace kc
