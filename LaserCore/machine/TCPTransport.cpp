#include "LaserCore/machine/TCPTransport.h"

#include "LaserCore/base/Clock.h"
#include "LaserCore/machine/SerialError.h"

#include <QElapsedTimer>
#include <QTcpSocket>

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace kc {
namespace {

constexpr qint64 receiveChunk = 4096;
// Bytes handed to the socket ahead of the queue: little enough that a real-time byte written
// next reaches the laser after at most this much of a long write.
constexpr qint64 socketWindow = 1024;
// How often a last word looks whether the laser has acknowledged it, in milliseconds.
constexpr qint64 tcpLastWordLook = 5;

} // namespace

TCPTransport::TCPTransport(QString host, quint16 port, double openTimeoutSeconds)
    : host_(std::move(host)), port_(port), openTimeoutSeconds_(openTimeoutSeconds)
{
}

TCPTransport::~TCPTransport()
{
    onClose = nullptr;
    close();
}

void TCPTransport::open()
{
    if (ready_)
        return;
    const QString endpoint = host_ + QStringLiteral(":") + QString::number(port_);
    socket_ = std::make_unique<QTcpSocket>();
    socket_->connectToHost(host_, port_);
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::fromSeconds(openTimeoutSeconds_));
    const int waitMilliseconds = static_cast<int>(std::min<long long>(wait.count(), 600'000));
    if (!socket_->waitForConnected(waitMilliseconds)) {
        const auto error = socket_->error();
        const QString description = socket_->errorString();
        socket_->abort();
        socket_.reset();
        if (error == QAbstractSocket::SocketTimeoutError || error == QAbstractSocket::UnknownSocketError)
            throw SerialError::openFailed(endpoint, SerialError::systemText(ETIMEDOUT));
        throw SerialError::openFailed(endpoint, description);
    }
    // Real-time bytes are single bytes that must not wait for a fuller segment.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    ready_ = true;
    QObject::connect(socket_.get(), &QTcpSocket::readyRead, [this] { receive(); });
    QObject::connect(socket_.get(), &QTcpSocket::bytesWritten, [this] { feedSocket(); });
    QObject::connect(socket_.get(), &QAbstractSocket::errorOccurred, [this](QAbstractSocket::SocketError error) {
        // Bytes that arrived with the end of the link are delivered before it ends.
        receive();
        if (error == QAbstractSocket::RemoteHostClosedError)
            lastError_ = QStringLiteral("the laser closed the connection");
        else
            lastError_ = QStringLiteral("connection failed: ") + (socket_ ? socket_->errorString() : QString());
        endOfLink();
    });
    QObject::connect(socket_.get(), &QAbstractSocket::disconnected, [this] {
        receive();
        lastError_ = QStringLiteral("the laser closed the connection");
        endOfLink();
    });
    // Bytes the laser sent before the signals were connected.
    receive();
}

void TCPTransport::receive()
{
    while (socket_ && socket_->bytesAvailable() > 0) {
        const QByteArray chunk = socket_->read(receiveChunk);
        if (chunk.isEmpty())
            return;
        if (onData)
            onData(chunk);
    }
}

void TCPTransport::write(const QByteArray& bytes)
{
    if (!ready_ || !socket_)
        throw SerialError::notOpen();
    outbox_.append(bytes);
    if (!feedSocket())
        throw SerialError::writeFailed(EIO);
}

bool TCPTransport::feedSocket()
{
    while (ready_ && socket_ && !outbox_.isEmpty()) {
        const qint64 room = socketWindow - socket_->bytesToWrite();
        if (room <= 0)
            return true;
        const qint64 count = std::min<qint64>(room, outbox_.size());
        const qint64 written = socket_->write(outbox_.constData(), count);
        if (written < 0) {
            // The rest of the outbox would reach the laser after a later command and shift every
            // answer: the link ends and its unsent bytes go with it.
            lastError_ = QStringLiteral("send error: ") + socket_->errorString();
            endOfLink();
            return false;
        }
        outbox_.remove(0, written);
    }
    return true;
}

void TCPTransport::writeUrgent(char byte)
{
    if (!ready_ || !socket_)
        return;
    if (socket_->write(&byte, 1) < 0) {
        lastError_ = QStringLiteral("send error: ") + socket_->errorString();
        return;
    }
    // Handed to the system now rather than at the event loop's next turn, which a close may
    // never reach.
    socket_->flush();
}

bool TCPTransport::sendLastWord(char byte, int milliseconds)
{
    if (!ready_ || !socket_)
        return false;
    if (socket_->write(&byte, 1) < 0) {
        lastError_ = QStringLiteral("send error: ") + socket_->errorString();
        return false;
    }
    // Handed to the system at once, before the time is looked at: a thread that runs late (a
    // loaded machine) must not find its time spent with the byte still here.
    socket_->flush();
    QElapsedTimer waited;
    waited.start();
    const auto left = [&] { return std::max<qint64>(0, milliseconds - waited.elapsed()); };
    while (socket_ && socket_->bytesToWrite() > 0) {
        if (left() <= 0 || !socket_->waitForBytesWritten(static_cast<int>(left())))
            break;
    }
    if (!socket_ || socket_->bytesToWrite() > 0)
        return false;
    // Handed to the system is not delivered: a socket closed while the laser has not acknowledged
    // the byte is reset by the system as soon as the laser sends anything, and the byte is thrown
    // away. So only the sending side ends, and what the laser says is read off (and dropped) until
    // it has acknowledged everything, or the time is up.
    const int descriptor = static_cast<int>(socket_->socketDescriptor());
    if (descriptor < 0)
        return false;
    ::shutdown(descriptor, SHUT_WR);
    bool peerClosed = false;
    while (true) {
        int unacknowledged = 0;
        if (::ioctl(descriptor, SIOCOUTQ, &unacknowledged) < 0)
            return false;
        if (unacknowledged == 0)
            return true;
        if (left() <= 0)
            return false;
        const int slice = static_cast<int>(std::min<qint64>(left(), tcpLastWordLook));
        if (peerClosed) {
            ::poll(nullptr, 0, slice);
            continue;
        }
        pollfd readable{descriptor, POLLIN, 0};
        if (::poll(&readable, 1, slice) <= 0)
            continue;
        char scratch[receiveChunk];
        const ssize_t count = ::recv(descriptor, scratch, sizeof scratch, MSG_DONTWAIT);
        if (count == 0)
            peerClosed = true; // its acknowledgement may still come
        else if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false; // reset by the laser: what it had not acknowledged is gone
    }
}

void TCPTransport::discardUnsent()
{
    outbox_.clear();
}

void TCPTransport::close()
{
    if (!socket_)
        return;
    socket_->disconnect();
    // What was written (a last soft reset) goes to the system, which still sends it after the
    // close. A socket closed with received bytes unread is reset by the system instead, and what
    // it had not sent yet is lost, so the laser's last words are read off first (a bounded amount).
    socket_->flush();
    for (int chunk = 0; chunk < 16 && (socket_->bytesAvailable() > 0 || socket_->waitForReadyRead(0)); ++chunk)
        socket_->read(receiveChunk);
    socket_->abort();
    endOfLink();
}

void TCPTransport::endOfLink()
{
    if (!socket_ && !ready_)
        return;
    ready_ = false;
    outbox_.clear();
    if (socket_) {
        socket_->disconnect();
        // This may run inside one of the socket's own signals, so it goes at the next turn.
        socket_.release()->deleteLater();
    }
    if (onClose)
        onClose();
}

} // namespace kc
