#pragma once

#include "LaserCore/machine/ByteTransport.h"

#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

class QSocketNotifier;

namespace kc {

// A USB serial device driven through the POSIX terminal interface: raw 8N1 without flow
// control, held exclusively (TIOCEXCL and flock, since root passes TIOCEXCL), read and written
// without blocking the owner's queue.
class SerialPort final : public ByteTransport {
public:
    // The families of USB serial adapters that lasers use, most likely first.
    enum class AdapterKind {
        usbSerial,   // FTDI, CH340/CH341, PL2303 and other ttyUSB bridges
        siliconLabs, // CP210x
        usbModem,    // CDC-ACM (ttyACM), e.g. boards with a native USB controller
    };

    // A serial device as the system lists it: its short name, kernel driver and USB vendor.
    struct DeviceInfo {
        QString name; // "ttyUSB0"
        QString driver; // "ftdi_sio", "ch341", "cp210x", "cdc_acm"; empty when unknown
        std::optional<quint16> vendorId;
    };

    struct Candidate {
        QString path; // "/dev/ttyUSB0"
        AdapterKind kind;
        bool operator==(const Candidate&) const = default;
    };

    SerialPort(QString path, int baud);
    ~SerialPort() override;

    const QString& path() const { return path_; }
    int baud() const { return baud_; }

    bool isOpen() const override { return fd_ >= 0; }
    // Serial failures are thrown as SerialError, never kept.
    std::optional<QString> lastError() const override { return std::nullopt; }

    void open() override;
    void write(const QByteArray& bytes) override;
    void writeUrgent(char byte) override;
    bool sendLastWord(char byte, int milliseconds) override;
    void discardUnsent() override;
    void close() override;

    // The USB serial adapters worth trying for a laser, most likely first (by kind, then path).
    // Built-in UARTs (ttyS*) and everything that is not a USB serial adapter are left out.
    static QList<Candidate> candidates();
    static QStringList candidatePorts();
    // The filtering and ordering rule over the devices the system listed.
    static QList<Candidate> candidates(const QList<DeviceInfo>& devices);
    static std::optional<AdapterKind> adapterKind(const DeviceInfo& device);

    // The name a port is known by outside the program ("ttyUSB0"): never a /dev/serial/by-id
    // path, which embeds the adapter's serial number.
    static QString shortName(const QString& path);

private:
    void configure(int fd) const;
    void readStep();
    // Hands queued bytes to the driver, urgent ones first; returns 0 or the errno of a failed write.
    int flush();
    void watchWritable(bool on);
    // Drops every byte not yet sent, down to the driver's where it allows.
    void dropUnsent();
    static void closeWithoutWaiting(int fd);

    QString path_;
    int baud_;
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
    QByteArray urgent_;
    QByteArray outbox_;
};

} // namespace kc
