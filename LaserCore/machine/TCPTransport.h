#pragma once

#include "LaserCore/machine/ByteTransport.h"

#include <memory>

class QTcpSocket;

namespace kc {

// A TCP link to the laser's own Wi-Fi access point.
class TCPTransport final : public ByteTransport {
public:
    // `openTimeoutSeconds`: how long open() waits for the connection (4 s in use).
    TCPTransport(QString host, quint16 port, double openTimeoutSeconds = 4.0);
    ~TCPTransport() override;

    const QString& host() const { return host_; }
    quint16 port() const { return port_; }

    bool isOpen() const override { return ready_; }
    std::optional<QString> lastError() const override { return lastError_; }

    // Blocks the calling thread (the owner's queue) until connected or the time-out passed.
    void open() override;
    void write(const QByteArray& bytes) override;
    void writeUrgent(char byte) override;
    bool sendLastWord(char byte, int milliseconds) override;
    void discardUnsent() override;
    void close() override;

private:
    void receive();
    // Hands queued bytes to the socket; false when the socket refused them and the link ended.
    bool feedSocket();
    void endOfLink();

    QString host_;
    quint16 port_;
    double openTimeoutSeconds_;
    std::unique_ptr<QTcpSocket> socket_;
    bool ready_ = false;
    std::optional<QString> lastError_;
    QByteArray outbox_;
};

} // namespace kc
