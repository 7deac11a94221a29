#include "LaserCore/machine/SerialPort.h"

#include "LaserCore/machine/SerialError.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace kc {
namespace {

constexpr qint64 readChunk = 4096;
// How often a last word looks whether the port has sent it, in milliseconds.
constexpr qint64 serialLastWordLook = 2;

std::optional<speed_t> speedFor(int baud)
{
    switch (baud) {
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 500000: return B500000;
    case 921600: return B921600;
    case 1000000: return B1000000;
    case 2000000: return B2000000;
    default: return std::nullopt;
    }
}

QString kernelDriver(const QString& name)
{
    const QFileInfo link(QStringLiteral("/sys/class/tty/") + name + QStringLiteral("/device/driver"));
    const QString target = link.symLinkTarget();
    return target.isEmpty() ? QString() : QFileInfo(target).fileName();
}

} // namespace

SerialPort::SerialPort(QString path, int baud) : path_(std::move(path)), baud_(baud) {}

SerialPort::~SerialPort()
{
    onClose = nullptr;
    close();
}

void SerialPort::open()
{
    if (fd_ >= 0)
        return;
    const QByteArray nativePath = QFile::encodeName(path_);
    const int fd = ::open(nativePath.constData(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw SerialError::openFailed(path_, errno);
    // TIOCEXCL keeps other programs out, but root passes it; the lock also stops a second
    // Kestrelcut (or any program that locks) when both run as root.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        throw SerialError::openFailed(path_, EBUSY);
    }
    ::ioctl(fd, TIOCEXCL);
    try {
        configure(fd);
    } catch (...) {
        ::close(fd);
        throw;
    }
    fd_ = fd;
    readNotifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(readNotifier_.get(), &QSocketNotifier::activated, [this] { readStep(); });
}

void SerialPort::configure(int fd) const
{
    termios attributes{};
    if (::tcgetattr(fd, &attributes) != 0)
        throw SerialError::configureFailed(errno);
    ::cfmakeraw(&attributes);
    attributes.c_cflag &= ~(CSIZE | CSTOPB | PARENB | CRTSCTS);
    attributes.c_cflag |= CS8 | CREAD | CLOCAL;
    const auto speed = speedFor(baud_);
    if (!speed)
        throw SerialError::configureFailed(EINVAL);
    if (::cfsetispeed(&attributes, *speed) != 0 || ::cfsetospeed(&attributes, *speed) != 0)
        throw SerialError::configureFailed(errno);
    if (::tcsetattr(fd, TCSANOW, &attributes) != 0)
        throw SerialError::configureFailed(errno);
}

void SerialPort::readStep()
{
    if (fd_ < 0)
        return;
    QByteArray chunk(readChunk, Qt::Uninitialized);
    const ssize_t count = ::read(fd_, chunk.data(), static_cast<size_t>(chunk.size()));
    if (count > 0) {
        chunk.truncate(count);
        if (onData)
            onData(chunk);
        return;
    }
    if (count < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    // End of file (the adapter was unplugged) or a read error (EIO after a hang-up) ends the link.
    close();
}

void SerialPort::write(const QByteArray& bytes)
{
    if (fd_ < 0)
        throw SerialError::notOpen();
    outbox_.append(bytes);
    if (const int error = flush()) {
        // Bytes kept after a failed write would go out ahead of a later command, and every answer
        // after them would be credited to the wrong command: the link ends, as on a read error.
        close();
        throw SerialError::writeFailed(error);
    }
}

void SerialPort::writeUrgent(char byte)
{
    if (fd_ < 0)
        return;
    urgent_.append(byte);
    if (flush() != 0)
        close();
}

bool SerialPort::sendLastWord(char byte, int milliseconds)
{
    if (fd_ < 0)
        return false;
    urgent_.append(byte);
    QElapsedTimer waited;
    waited.start();
    const auto left = [&] { return std::max<qint64>(0, milliseconds - waited.elapsed()); };
    bool delivered = false;
    while (fd_ >= 0) {
        if (flush() != 0) {
            close();
            return false;
        }
        // Handed to the driver, the byte still waits behind what the adapter has not sent.
        int unsent = 0;
        if (urgent_.isEmpty() && ::ioctl(fd_, TIOCOUTQ, &unsent) == 0 && unsent == 0) {
            delivered = true;
            break;
        }
        if (left() <= 0)
            break;
        // A device that takes nothing (a frozen adapter or hub) is given only the time allowed.
        const int slice = static_cast<int>(std::min<qint64>(left(), serialLastWordLook));
        if (urgent_.isEmpty()) {
            ::poll(nullptr, 0, slice);
        } else {
            pollfd writable{fd_, POLLOUT, 0};
            if (::poll(&writable, 1, slice) < 0 && errno != EINTR)
                break;
        }
    }
    // What did not leave in time is dropped. (A byte that left is never touched: on a
    // pseudo-terminal the flush would take it back from the other side.)
    if (fd_ >= 0 && !delivered)
        dropUnsent();
    return delivered;
}

void SerialPort::dropUnsent()
{
    urgent_.clear();
    outbox_.clear();
    // What the port has not sent yet is dropped where the driver lets it be (close() takes care of
    // the rest).
    ::tcflush(fd_, TCOFLUSH);
}

void SerialPort::discardUnsent()
{
    outbox_.clear();
    if (fd_ >= 0)
        ::tcflush(fd_, TCOFLUSH);
}

int SerialPort::flush()
{
    while (fd_ >= 0 && (!urgent_.isEmpty() || !outbox_.isEmpty())) {
        QByteArray& source = urgent_.isEmpty() ? outbox_ : urgent_;
        const ssize_t count = ::write(fd_, source.constData(), static_cast<size_t>(source.size()));
        if (count >= 0) {
            source.remove(0, count);
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN) {
            watchWritable(true);
            return 0;
        }
        return errno;
    }
    watchWritable(false);
    return 0;
}

void SerialPort::watchWritable(bool on)
{
    if (!on) {
        if (writeNotifier_)
            writeNotifier_->setEnabled(false);
        return;
    }
    if (!writeNotifier_) {
        writeNotifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
        QObject::connect(writeNotifier_.get(), &QSocketNotifier::activated, [this] {
            // Nobody waits for these bytes any more: a failure ends the link, as a read error does.
            if (flush() != 0)
                close();
        });
    }
    writeNotifier_->setEnabled(true);
}

void SerialPort::close()
{
    if (fd_ < 0)
        return;
    const int fd = fd_;
    fd_ = -1;
    // close() may run inside a notifier's own signal (end of file, a failed write), so the
    // notifiers go at the queue's next turn, switched off until then.
    for (auto* notifier : {&readNotifier_, &writeNotifier_}) {
        if (*notifier) {
            (*notifier)->setEnabled(false);
            notifier->release()->deleteLater();
        }
    }
    urgent_.clear();
    outbox_.clear();
    closeWithoutWaiting(fd);
    if (onClose)
        onClose();
}

void SerialPort::closeWithoutWaiting(int fd)
{
    // The system's close of a port whose adapter still holds unsent bytes waits for them, up to the
    // port's closing wait (30 s by default, and a stalled adapter sends nothing), and only a
    // privileged program may switch that wait off. Such a close goes to a thread of its own, so
    // neither the queue nor quitting waits on the port: a process that ends interrupts the wait.
    int unsent = 0;
    if (::ioctl(fd, TIOCOUTQ, &unsent) == 0 && unsent > 0) {
        std::thread([fd] { ::close(fd); }).detach();
        return;
    }
    ::close(fd);
}

std::optional<SerialPort::AdapterKind> SerialPort::adapterKind(const DeviceInfo& device)
{
    constexpr quint16 siliconLabsVendor = 0x10C4;
    const bool usb = device.name.startsWith(QStringLiteral("ttyUSB"));
    const bool acm = device.name.startsWith(QStringLiteral("ttyACM"));
    if (!usb && !acm)
        return std::nullopt;
    if (device.driver == QStringLiteral("cp210x") || device.vendorId == siliconLabsVendor)
        return AdapterKind::siliconLabs;
    if (acm || device.driver == QStringLiteral("cdc_acm"))
        return AdapterKind::usbModem;
    return AdapterKind::usbSerial;
}

QList<SerialPort::Candidate> SerialPort::candidates(const QList<DeviceInfo>& devices)
{
    QList<Candidate> result;
    for (const DeviceInfo& device : devices) {
        if (const auto kind = adapterKind(device))
            result.append({QStringLiteral("/dev/") + device.name, *kind});
    }
    std::stable_sort(result.begin(), result.end(), [](const Candidate& a, const Candidate& b) {
        if (a.kind != b.kind)
            return static_cast<int>(a.kind) < static_cast<int>(b.kind);
        return a.path < b.path;
    });
    return result;
}

QList<SerialPort::Candidate> SerialPort::candidates()
{
    QList<DeviceInfo> devices;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        DeviceInfo device{info.portName(), kernelDriver(info.portName()), std::nullopt};
        if (info.hasVendorIdentifier())
            device.vendorId = info.vendorIdentifier();
        devices.append(device);
    }
    // Only when the system lists no serial device at all are the entries of /dev consulted.
    if (devices.isEmpty()) {
        const QStringList names =
            QDir(QStringLiteral("/dev")).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
        for (const QString& name : names)
            devices.append({name, kernelDriver(name), std::nullopt});
    }
    return candidates(devices);
}

QStringList SerialPort::candidatePorts()
{
    QStringList paths;
    for (const Candidate& candidate : candidates())
        paths.append(candidate.path);
    return paths;
}

QString SerialPort::shortName(const QString& path)
{
    const QFileInfo info(path);
    // A by-id or by-path link names the adapter's serial number; the device it points to does not.
    const QString target = info.isSymLink() ? info.symLinkTarget() : path;
    return QFileInfo(target).fileName();
}

} // namespace kc
