#include "app/ui/shell/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kc {

namespace {

using namespace std::chrono_literals;

// One attempt to hand a request over waits at most this long for each step.
constexpr std::chrono::milliseconds attemptLimit = 2s;
// Between attempts while the running copy does not answer.
constexpr std::chrono::milliseconds retryPause = 100ms;
// How often the running copy looks whether its socket is still listening: accepting can fail
// (out of descriptors) and Qt then closes the server.
constexpr std::chrono::milliseconds listenCheck = 500ms;
constexpr auto socketName = "kestrelcut.instance";
// What the running copy answers once it has read a whole, well-formed request.
constexpr char acknowledgement = '\x06';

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

SingleInstance::~SingleInstance()
{
    // The socket goes first, then the lock: the next launch never finds a lock free beside a
    // socket that still answers.
    delete server_;
    server_ = nullptr;
    if (lockFile_ >= 0)
        ::close(lockFile_);
}

SingleInstance::Outcome SingleInstance::settle(const LaunchRequest& request)
{
    if (serverPath_.isEmpty())
        return Outcome::unavailable;
    const QByteArray lockPath = QFile::encodeName(serverPath_ + QStringLiteral(".lock"));
    const int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (lock < 0)
        return Outcome::unavailable;
    const QDeadlineTimer patience(patience_);
    for (;;) {
        if (::flock(lock, LOCK_EX | LOCK_NB) == 0) {
            // No running copy holds the lock. A copy that answers anyway (one that began before
            // copies held it) still gets the request; a socket nobody answers on is a crashed
            // copy's and is replaced.
            if (deliver(request, attemptLimit)) {
                ::close(lock);
                return Outcome::handedOver;
            }
            lockFile_ = lock;
            if (listen())
                return Outcome::running;
            lockFile_ = -1;
            ::close(lock);
            return Outcome::unavailable;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            ::close(lock);
            return Outcome::unavailable;
        }
        // A running copy holds it, or another launch is about to listen.
        const auto remaining = std::chrono::milliseconds(patience.remainingTime());
        if (deliver(request, std::clamp(remaining, std::chrono::milliseconds(50), attemptLimit))) {
            ::close(lock);
            return Outcome::handedOver;
        }
        if (patience.hasExpired()) {
            ::close(lock);
            return Outcome::unreachable;
        }
        QThread::msleep(static_cast<unsigned long>(retryPause.count()));
    }
}

// Delivered means the running copy read the whole message and said so: a copy that never
// accepts (its socket's queue still takes the bytes) or whose server closed is not taken for one
// that listened.
bool SingleInstance::deliver(const LaunchRequest& request, std::chrono::milliseconds wait)
{
    QLocalSocket socket;
    socket.connectToServer(serverPath_);
    if (!socket.waitForConnected(int(wait.count())))
        return false;
    socket.write(request.framed());
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(wait.count())))
            return false;
    }
    while (socket.bytesAvailable() < 1) {
        if (socket.state() != QLocalSocket::ConnectedState || !socket.waitForReadyRead(int(wait.count())))
            break;
    }
    char answer = 0;
    return socket.read(&answer, 1) == 1 && answer == acknowledgement;
}

bool SingleInstance::listen()
{
    // Only while holding the lock: no running copy is using the name.
    QLocalServer::removeServer(serverPath_);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(serverPath_)) {
        delete server;
        return false;
    }
    server_ = server;
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
    listenWatch_ = new QTimer(this);
    listenWatch_->setInterval(listenCheck);
    connect(listenWatch_, &QTimer::timeout, this, &SingleInstance::keepListening);
    listenWatch_->start();
    return true;
}

// Listens again when the server stopped (a failed accept closes it); the lock still says the
// name is ours. While descriptors are short this fails, and is tried again at the next look.
void SingleInstance::keepListening()
{
    if (!server_ || server_->isListening())
        return;
    QLocalServer::removeServer(serverPath_);
    server_->listen(serverPath_);
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (openConnections_ >= maxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++openConnections_;
        connect(socket, &QObject::destroyed, this, [this] { --openConnections_; });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(connectionDeadline_, socket, [socket] {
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
    if (request) {
        // The one byte that tells the later launch its request was taken.
        socket->write(&acknowledgement, 1);
        socket->flush();
    }
    socket->abort();
    socket->deleteLater();
    if (request)
        emit requested(*request);
}

} // namespace kc
