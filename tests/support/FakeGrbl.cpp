#include "FakeGrbl.h"

#include "LaserCore/machine/SerialError.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace kc::test {

// One link to the controller, living on the fake's thread.
class FakeGrbl::Link {
public:
    virtual ~Link() = default;
    // Up to `most` received bytes, without waiting; empty when none are waiting.
    virtual QByteArray take(qint64 most) = 0;
    virtual void write(const QByteArray& bytes) = 0;
    // While on, onReadable is called whenever received bytes are waiting.
    virtual void watch(bool on) = 0;
    // Ends the link from the controller's side.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Holds at most about `bytes` received and not yet taken, the system's buffer included (TCP
    // only): once full, the sender's bytes wait unacknowledged.
    virtual void limitReceiving(int bytes) { (void)bytes; }
    // Bytes received by the system and not yet taken (TCP only).
    virtual int unread() const { return 0; }
    // Everything the other end delivered has been taken, up to its close or reset (TCP only).
    virtual bool takenToEnd() const { return false; }

    std::function<void()> onReadable;
};

namespace {

// The system's receive buffer of a socket (and of those a listening one accepts) at about `bytes`;
// the system keeps a minimum of its own.
void limitSystemReceiving(int descriptor, int bytes)
{
    if (descriptor >= 0)
        ::setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

QByteArray offsetLine(const char* name, double x, double y)
{
    QByteArray text = QByteArray("[") + name + ":";
    // Three decimals always, as GRBL prints them.
    for (double v : {x, y, 0.0}) {
        QByteArray number = QByteArray::number(v, 'f', 3);
        text += number + ",";
    }
    text.chop(1);
    return text + "]\r\n";
}

} // namespace

// The pseudo-terminal link

class FakeGrbl::PtyLink final : public Link {
public:
    PtyLink()
    {
        if (::openpty(&master_, &device_, nullptr, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty failed");
        termios attributes{};
        ::tcgetattr(device_, &attributes);
        ::cfmakeraw(&attributes);
        ::tcsetattr(device_, TCSANOW, &attributes);
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        path_ = QString::fromLocal8Bit(::ttyname(device_));
        readNotifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
        QObject::connect(readNotifier_.get(), &QSocketNotifier::activated, [this] {
            if (onReadable)
                onReadable();
        });
        writeNotifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Write);
        writeNotifier_->setEnabled(false);
        QObject::connect(writeNotifier_.get(), &QSocketNotifier::activated, [this] { flush(); });
    }

    ~PtyLink() override { close(); }

    const QString& path() const { return path_; }

    std::optional<LineSettings> lineSettings() const
    {
        termios attributes{};
        if (device_ < 0 || ::tcgetattr(device_, &attributes) != 0)
            return std::nullopt;
        LineSettings settings;
        switch (::cfgetospeed(&attributes)) {
        case B115200: settings.baud = 115200; break;
        case B460800: settings.baud = 460800; break;
        default: settings.baud = -1; break;
        }
        const tcflag_t c = attributes.c_cflag;
        settings.raw8N1 = (c & CSIZE) == CS8 && !(c & (PARENB | CSTOPB | CRTSCTS)) && (c & CREAD) && (c & CLOCAL)
            && !(attributes.c_lflag & (ICANON | ECHO | ISIG | IEXTEN))
            && !(attributes.c_iflag & (IXON | IXOFF | ICRNL | INLCR | ISTRIP)) && !(attributes.c_oflag & OPOST);
        return settings;
    }

    QByteArray take(qint64 most) override
    {
        if (master_ < 0 || most <= 0)
            return {};
        QByteArray bytes(most, Qt::Uninitialized);
        const ssize_t count = ::read(master_, bytes.data(), static_cast<size_t>(most));
        if (count <= 0)
            return {};
        bytes.truncate(count);
        return bytes;
    }

    void write(const QByteArray& bytes) override
    {
        outbox_.append(bytes);
        flush();
    }

    void watch(bool on) override
    {
        if (readNotifier_)
            readNotifier_->setEnabled(on);
    }

    void close() override
    {
        if (master_ < 0)
            return;
        readNotifier_.reset();
        writeNotifier_.reset();
        // Closing the controller's side hangs the device up: its reader sees the end of the link.
        ::close(master_);
        ::close(device_);
        master_ = -1;
        device_ = -1;
    }

    bool isOpen() const override { return master_ >= 0; }

private:
    void flush()
    {
        while (master_ >= 0 && !outbox_.isEmpty()) {
            const ssize_t count = ::write(master_, outbox_.constData(), static_cast<size_t>(outbox_.size()));
            if (count > 0) {
                outbox_.remove(0, count);
                continue;
            }
            if (count < 0 && errno == EINTR)
                continue;
            break;
        }
        if (writeNotifier_)
            writeNotifier_->setEnabled(!outbox_.isEmpty());
    }

    int master_ = -1;
    int device_ = -1; // held open so that the device lives on between the connection's opens
    QString path_;
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
    QByteArray outbox_;
};

// The TCP link
//
// The controller reads its socket itself, as a small controller's network stack hands bytes on:
// nothing is read ahead of what it takes, so a controller that stops reading leaves what arrives
// in the system's buffer, unacknowledged once that is full. A write the other end refuses (it has
// closed and reset the link) only ends the controller's sending: what the system had acknowledged
// before is still read, as a controller still reads what it had received.

class FakeGrbl::TcpLink final : public Link {
public:
    explicit TcpLink(int descriptor) : descriptor_(descriptor)
    {
        ::fcntl(descriptor_, F_SETFL, ::fcntl(descriptor_, F_GETFL) | O_NONBLOCK);
        readNotifier_ = std::make_unique<QSocketNotifier>(descriptor_, QSocketNotifier::Read);
        QObject::connect(readNotifier_.get(), &QSocketNotifier::activated, [this] {
            if (onReadable)
                onReadable();
        });
        writeNotifier_ = std::make_unique<QSocketNotifier>(descriptor_, QSocketNotifier::Write);
        writeNotifier_->setEnabled(false);
        QObject::connect(writeNotifier_.get(), &QSocketNotifier::activated, [this] { flush(); });
    }

    ~TcpLink() override
    {
        readNotifier_.reset();
        writeNotifier_.reset();
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }

    QByteArray take(qint64 most) override
    {
        if (descriptor_ < 0 || receivedAll_ || most <= 0)
            return {};
        QByteArray bytes(most, Qt::Uninitialized);
        while (true) {
            const ssize_t count = ::recv(descriptor_, bytes.data(), static_cast<size_t>(most), MSG_DONTWAIT);
            if (count > 0) {
                bytes.truncate(count);
                return bytes;
            }
            if (count < 0 && errno == EINTR)
                continue;
            if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                // The other end closed or reset the link, and everything received before has
                // been read: nothing more will come.
                receivedAll_ = true;
                if (readNotifier_)
                    readNotifier_->setEnabled(false);
            }
            return {};
        }
    }

    void write(const QByteArray& bytes) override
    {
        if (descriptor_ < 0 || sendingEnded_)
            return;
        outbox_.append(bytes);
        flush();
    }

    void watch(bool on) override
    {
        if (readNotifier_)
            readNotifier_->setEnabled(on && !receivedAll_);
    }

    void close() override
    {
        if (descriptor_ < 0 || sendingEnded_)
            return;
        flush();
        // The controller's end of the link: the other end reads what was sent, then the end.
        ::shutdown(descriptor_, SHUT_WR);
        endSending();
        closed_ = true;
    }

    bool isOpen() const override
    {
        if (descriptor_ < 0 || closed_ || receivedAll_)
            return false;
        // Ended by the other end, whether or not the controller has read up to the end.
        pollfd state{descriptor_, POLLRDHUP, 0};
        return ::poll(&state, 1, 0) == 0;
    }

    void limitReceiving(int bytes) override
    {
        if (bytes > 0)
            limitSystemReceiving(descriptor_, bytes);
    }

    int unread() const override
    {
        int bytes = 0;
        if (descriptor_ < 0 || ::ioctl(descriptor_, FIONREAD, &bytes) != 0)
            return 0;
        return bytes;
    }

    bool takenToEnd() const override { return receivedAll_; }

private:
    void flush()
    {
        while (descriptor_ >= 0 && !sendingEnded_ && !outbox_.isEmpty()) {
            const ssize_t count = ::send(descriptor_, outbox_.constData(), static_cast<size_t>(outbox_.size()),
                                         MSG_NOSIGNAL | MSG_DONTWAIT);
            if (count > 0) {
                outbox_.remove(0, count);
                continue;
            }
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            // Refused: the other end has gone. Nothing more is sent; reading goes on.
            endSending();
            return;
        }
        if (writeNotifier_)
            writeNotifier_->setEnabled(!sendingEnded_ && !outbox_.isEmpty());
    }

    void endSending()
    {
        sendingEnded_ = true;
        outbox_.clear();
        if (writeNotifier_)
            writeNotifier_->setEnabled(false);
    }

    int descriptor_ = -1;
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
    QByteArray outbox_;
    bool receivedAll_ = false; // the other end's close or reset was read
    bool sendingEnded_ = false;
    bool closed_ = false; // ended from the controller's side
};

// Accepts the TCP links; every accepted socket inherits the listening one's receive buffer.
class FakeGrbl::TcpListener {
public:
    // Listens on 127.0.0.1 at `wanted` (any free port for 0) with the system's receive buffer at
    // about `receiveLimit` bytes (the system's default for 0), set before listening so that every
    // link starts with it; port() is 0 when it cannot listen there.
    TcpListener(quint16 wanted, int receiveLimit, std::function<void(int)> accepted) : accepted_(std::move(accepted))
    {
        descriptor_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (descriptor_ < 0)
            return;
        const int on = 1;
        ::setsockopt(descriptor_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (receiveLimit > 0)
            limitSystemReceiving(descriptor_, receiveLimit);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(wanted);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(descriptor_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
            || ::listen(descriptor_, 8) != 0
            || ::getsockname(descriptor_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ::close(descriptor_);
            descriptor_ = -1;
            return;
        }
        port_ = ntohs(address.sin_port);
        notifier_ = std::make_unique<QSocketNotifier>(descriptor_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
            while (true) {
                const int link = ::accept4(descriptor_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (link < 0)
                    return;
                accepted_(link);
            }
        });
    }

    ~TcpListener()
    {
        notifier_.reset();
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }

    quint16 port() const { return port_; }
    // For the links accepted from now on.
    void limitReceiving(int bytes)
    {
        if (bytes > 0)
            limitSystemReceiving(descriptor_, bytes);
    }

private:
    int descriptor_ = -1;
    quint16 port_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void(int)> accepted_;
};

// The in-process link

namespace {

class InProcessTransport;

// What both ends of an in-process link share. Each end touches its own fields only on its own
// thread; the contexts are handed across under the mutex, so a message is never posted to an
// end that has gone.
struct InProcessPipe {
    std::mutex mutex;
    QObject* fakeSide = nullptr;       // the fake's context
    QObject* connectionSide = nullptr; // lives on the connection's queue while the transport is open
    std::function<void(const QByteArray&)> toFake;
    std::function<void()> fakeNoticesClose;
    InProcessTransport* transport = nullptr; // the connection's queue only
    bool fakeClosed = false;
};

class InProcessTransport final : public ByteTransport {
public:
    explicit InProcessTransport(std::shared_ptr<InProcessPipe> pipe) : pipe_(std::move(pipe)) {}

    ~InProcessTransport() override
    {
        onClose = nullptr;
        close();
    }

    bool isOpen() const override { return open_; }
    std::optional<QString> lastError() const override { return lastError_; }

    void open() override
    {
        if (open_)
            return;
        std::lock_guard lock(pipe_->mutex);
        if (pipe_->fakeClosed || !pipe_->fakeSide)
            throw SerialError::openFailed(QStringLiteral("in-process"), ECONNREFUSED);
        side_ = new QObject;
        pipe_->connectionSide = side_;
        pipe_->transport = this;
        open_ = true;
    }

    void write(const QByteArray& bytes) override
    {
        if (!open_)
            throw SerialError::notOpen();
        toFake(bytes);
    }

    void writeUrgent(char byte) override
    {
        if (open_)
            toFake(QByteArray(1, byte));
    }

    void discardUnsent() override {}

    void close() override
    {
        if (!open_)
            return;
        open_ = false;
        {
            std::lock_guard lock(pipe_->mutex);
            pipe_->connectionSide = nullptr;
            pipe_->transport = nullptr;
            if (pipe_->fakeSide) {
                auto pipe = pipe_;
                QMetaObject::invokeMethod(pipe_->fakeSide, [pipe] {
                    if (pipe->fakeNoticesClose)
                        pipe->fakeNoticesClose();
                });
            }
        }
        delete side_;
        side_ = nullptr;
        if (onClose)
            onClose();
    }

    void deliver(const QByteArray& bytes)
    {
        if (open_ && onData)
            onData(bytes);
    }

    void peerClosed()
    {
        lastError_ = QStringLiteral("the laser closed the connection");
        close();
    }

private:
    void toFake(const QByteArray& bytes)
    {
        std::lock_guard lock(pipe_->mutex);
        if (!pipe_->fakeSide)
            return;
        auto pipe = pipe_;
        QMetaObject::invokeMethod(pipe_->fakeSide, [pipe, bytes] {
            if (pipe->toFake)
                pipe->toFake(bytes);
        });
    }

    std::shared_ptr<InProcessPipe> pipe_;
    QObject* side_ = nullptr;
    bool open_ = false;
    std::optional<QString> lastError_;
};

} // namespace

class FakeGrbl::InProcessLink final : public Link {
public:
    InProcessLink(std::shared_ptr<InProcessPipe> pipe, QObject* fakeContext) : pipe_(std::move(pipe))
    {
        std::lock_guard lock(pipe_->mutex);
        pipe_->fakeSide = fakeContext;
        pipe_->toFake = [this](const QByteArray& bytes) {
            inbox_.append(bytes);
            if (watching_ && onReadable)
                onReadable();
        };
    }

    ~InProcessLink() override
    {
        close();
        std::lock_guard lock(pipe_->mutex);
        pipe_->fakeSide = nullptr;
        pipe_->toFake = nullptr;
    }

    QByteArray take(qint64 most) override
    {
        const QByteArray bytes = inbox_.left(most);
        inbox_.remove(0, bytes.size());
        return bytes;
    }

    void write(const QByteArray& bytes) override
    {
        std::lock_guard lock(pipe_->mutex);
        if (!pipe_->connectionSide)
            return;
        auto pipe = pipe_;
        QMetaObject::invokeMethod(pipe_->connectionSide, [pipe, bytes] {
            if (pipe->transport)
                pipe->transport->deliver(bytes);
        });
    }

    void watch(bool on) override
    {
        watching_ = on;
        if (on && !inbox_.isEmpty() && onReadable)
            QTimer::singleShot(0, [this] {
                if (watching_ && onReadable)
                    onReadable();
            });
    }

    void close() override
    {
        std::lock_guard lock(pipe_->mutex);
        if (pipe_->fakeClosed)
            return;
        pipe_->fakeClosed = true;
        if (pipe_->connectionSide) {
            auto pipe = pipe_;
            QMetaObject::invokeMethod(pipe_->connectionSide, [pipe] {
                if (pipe->transport)
                    pipe->transport->peerClosed();
            });
        }
    }

    bool isOpen() const override { return !pipe_->fakeClosed; }

private:
    std::shared_ptr<InProcessPipe> pipe_;
    QByteArray inbox_;
    bool watching_ = true;
};

// The controller

FakeGrbl::FakeGrbl()
{
    settings_ = {{"0", "10"}, {"22", "1"}, {"30", "1000"}, {"32", "1"}, {"100", "80.000"},
                 {"110", "6000.000"}, {"111", "6000.000"}, {"120", "500.000"}, {"121", "500.000"},
                 {"130", "400.000"}, {"131", "400.000"}};
    context_ = new QObject;
    context_->moveToThread(&thread_);
    thread_.setObjectName(QStringLiteral("fake.grbl"));
    thread_.start();
}

FakeGrbl::~FakeGrbl()
{
    runOnFake([this] {
        link_.reset();
        tcpListener_.reset();
        const QObjectList children = context_->children();
        qDeleteAll(children);
        paceTimer_ = nullptr;
    });
    thread_.quit();
    thread_.wait();
    delete context_;
}

void FakeGrbl::runOnFake(const std::function<void()>& work) const
{
    QMetaObject::invokeMethod(context_, work, Qt::BlockingQueuedConnection);
}

void FakeGrbl::attach(std::unique_ptr<Link> link)
{
    link_ = std::move(link);
    link_->onReadable = [this] { readable(); };
    link_->watch(!readingPaused_);
    ++record_.links;
    partialLine_.clear();
    partialBytes_ = 0;
    // Lines an earlier link left are still worked on; the rest of that link's bytes are gone.
    std::erase_if(unanswered_, [](const Received& received) { return !received.leftover; });
    record_.inFlight = 0;
    for (const Received& received : unanswered_)
        record_.inFlight += received.bytes;
}

QString FakeGrbl::openPty()
{
    QString path;
    runOnFake([&] {
        auto link = std::make_unique<PtyLink>();
        path = link->path();
        attach(std::move(link));
    });
    return path;
}

quint16 FakeGrbl::listenTcp(quint16 wanted)
{
    quint16 port = 0;
    runOnFake([&] {
        auto listener = std::make_unique<TcpListener>(wanted, tcpReceiveLimit_, [this](int descriptor) {
            attach(std::make_unique<TcpLink>(descriptor));
        });
        port = listener->port();
        if (port != 0)
            tcpListener_ = std::move(listener);
    });
    return port;
}

std::unique_ptr<ByteTransport> FakeGrbl::inProcessTransport()
{
    auto pipe = std::make_shared<InProcessPipe>();
    runOnFake([&] { attach(std::make_unique<InProcessLink>(pipe, context_)); });
    return std::make_unique<InProcessTransport>(pipe);
}

void FakeGrbl::setBuildName(const QString& name) { runOnFake([&] { buildName_ = name; }); }
void FakeGrbl::setOptions(const QString& options) { runOnFake([&] { options_ = options; }); }
void FakeGrbl::setSettings(const QMap<QString, QString>& settings) { runOnFake([&] { settings_ = settings; }); }
void FakeGrbl::setWorkOffsets(const WorkOffsets& offsets) { runOnFake([&] { offsets_ = offsets; }); }
void FakeGrbl::setStatusBody(const QString& body) { runOnFake([&] { statusBody_ = body; }); }
void FakeGrbl::setHomingDelay(double seconds) { runOnFake([&] { homingDelay_ = seconds; }); }
void FakeGrbl::setResetBanner(const QString& banner) { runOnFake([&] { banner_ = banner; }); }
void FakeGrbl::setResetBannerDelay(double seconds) { runOnFake([&] { bannerDelay_ = seconds; }); }
void FakeGrbl::setRxBufferSize(int bytes) { runOnFake([&] { rxBufferSize_ = bytes; }); }
void FakeGrbl::setDropsOverflow(bool drops) { runOnFake([&] { dropsOverflow_ = drops; }); }
void FakeGrbl::setLineDelay(double seconds) { runOnFake([&] { lineDelay_ = seconds; }); }
void FakeGrbl::startLeftoverJob(int lines, double secondsPerLine)
{
    runOnFake([&] {
        leftoverDelay_ = secondsPerLine;
        for (int i = 1; i <= lines; ++i) {
            // Already in the planner, long out of the receive buffer: they take no room there.
            unanswered_.push_back({QStringLiteral("G1 X%1 F600").arg(i), 0, true});
        }
        answerNext();
    });
}

void FakeGrbl::feedHold() { runOnFake([&] { feedHeld_ = true; }); }
void FakeGrbl::openDoor()
{
    runOnFake([&] { doorOpens(); });
}
void FakeGrbl::doorOpens()
{
    const bool wasOpen = door_ == Door::open;
    door_ = Door::open;
    // The line being worked on stops where it is and is worked on again after the resume.
    if (busy_ && !homing_) {
        ++workGeneration_;
        busy_ = false;
    }
    // GRBL says so on the link it has, if any, as the door opens.
    if (!wasOpen && !resetting_)
        output("[MSG:Check Door]\r\n");
}
void FakeGrbl::closeDoor()
{
    runOnFake([&] {
        if (door_ == Door::open)
            door_ = Door::closed;
    });
}
void FakeGrbl::setAnswersStatus(bool answers) { runOnFake([&] { answersStatus_ = answers; }); }
void FakeGrbl::setStatusReplyDelay(double seconds) { runOnFake([&] { statusReplyDelay_ = seconds; }); }
void FakeGrbl::setSilent(bool silent) { runOnFake([&] { silent_ = silent; }); }
void FakeGrbl::setRequiredBaud(int baud) { runOnFake([&] { requiredBaud_ = baud; }); }

WorkOffsets FakeGrbl::workOffsets() const
{
    WorkOffsets offsets;
    runOnFake([&] { offsets = offsets_; });
    return offsets;
}

void FakeGrbl::holdAnswers(bool hold)
{
    runOnFake([&] {
        hold_ = hold;
        answerNext();
    });
}

void FakeGrbl::script(const QString& line, const Action& action, int times)
{
    runOnFake([&] { rules_.push_back({line, action, times}); });
}

void FakeGrbl::sendRaw(const QByteArray& bytes)
{
    runOnFake([&] {
        if (link_)
            link_->write(bytes);
    });
}

void FakeGrbl::raiseAlarm(int code)
{
    runOnFake([&] {
        ++resetGeneration_;
        busy_ = false;
        homing_ = false;
        alarmed_ = true;
        output("ALARM:" + QByteArray::number(code) + "\r\n");
        answerNext();
    });
}

void FakeGrbl::closeLink()
{
    runOnFake([&] {
        if (link_)
            link_->close();
    });
}

void FakeGrbl::setTcpReceiveLimit(int bytes)
{
    runOnFake([&] {
        tcpReceiveLimit_ = bytes;
        if (tcpListener_)
            tcpListener_->limitReceiving(bytes);
        if (link_)
            link_->limitReceiving(bytes);
    });
}

void FakeGrbl::pauseReading(bool paused)
{
    runOnFake([&] {
        readingPaused_ = paused;
        if (link_)
            link_->watch(!paused);
    });
}

void FakeGrbl::setReadPace(int bytesPerSecond)
{
    runOnFake([&] {
        readPace_ = std::max(0, bytesPerSecond);
        paceCredit_ = 0;
        paceStamp_ = QDateTime::currentMSecsSinceEpoch();
    });
}

std::optional<FakeGrbl::LineSettings> FakeGrbl::ptyLineSettings() const
{
    std::optional<LineSettings> settings;
    runOnFake([&] {
        if (const auto* pty = dynamic_cast<const PtyLink*>(link_.get()))
            settings = pty->lineSettings();
    });
    return settings;
}

FakeGrbl::Snapshot FakeGrbl::snapshot() const
{
    Snapshot copy;
    runOnFake([&] {
        copy = record_;
        copy.linkOpen = link_ && link_->isOpen();
        copy.unreadBytes = link_ ? link_->unread() : 0;
        copy.readToEnd = link_ && link_->takenToEnd();
    });
    return copy;
}

bool FakeGrbl::waitUntil(const std::function<bool(const Snapshot&)>& condition, double seconds) const
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (true) {
        if (condition(snapshot()))
            return true;
        if (elapsed.elapsed() > static_cast<qint64>(seconds * 1000))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool FakeGrbl::waitForLines(int count, double seconds) const
{
    return waitUntil([count](const Snapshot& s) { return s.lines.size() >= count; }, seconds);
}

// Reading

void FakeGrbl::readable()
{
    if (!link_ || readingPaused_)
        return;
    if (readPace_ <= 0) {
        while (true) {
            const QByteArray bytes = link_->take(64 * 1024);
            if (bytes.isEmpty())
                return;
            consume(bytes);
            if (!link_ || readingPaused_)
                return;
        }
    }
    // Paced like a serial line: credit builds up with time, at most 20 ms worth at once.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    paceCredit_ = std::min(paceCredit_ + (now - paceStamp_) * readPace_ / 1000.0, std::max(1.0, readPace_ * 0.02));
    paceStamp_ = now;
    const auto most = static_cast<qint64>(paceCredit_);
    if (most > 0) {
        const QByteArray bytes = link_->take(most);
        paceCredit_ -= static_cast<double>(bytes.size());
        consume(bytes);
    }
    if (!link_)
        return;
    link_->watch(false);
    if (!paceTimer_) {
        paceTimer_ = new QTimer(context_);
        paceTimer_->setSingleShot(true);
        QObject::connect(paceTimer_, &QTimer::timeout, context_, [this] {
            if (link_ && !readingPaused_) {
                link_->watch(true);
                readable();
            }
        });
    }
    if (!paceTimer_->isActive())
        paceTimer_->start(5);
}

void FakeGrbl::consume(const QByteArray& bytes)
{
    if (requiredBaud_ > 0) {
        const auto* pty = dynamic_cast<const PtyLink*>(link_.get());
        const auto settings = pty ? pty->lineSettings() : std::nullopt;
        if (settings && settings->baud != requiredBaud_) {
            record_.received.append(bytes);
            return;
        }
    }
    for (const char byte : bytes) {
        record_.received.append(byte);
        const auto value = static_cast<unsigned char>(byte);
        switch (value) {
        case '?':
            ++record_.statusRequests;
            if (answersStatus_ && statusReplyDelay_ > 0) {
                // Made now, delivered later: whatever the controller reads meanwhile (a reset)
                // comes after it.
                QTimer::singleShot(static_cast<int>(statusReplyDelay_ * 1000), context_,
                                   [this, report = statusReport()] { output(report); });
            } else if (answersStatus_) {
                output(statusReport());
            }
            continue;
        case '!':
            feedHeld_ = true;
            continue;
        case '~':
            resumeFromHold();
            continue;
        case 0x18:
            ++record_.resets;
            resetController();
            continue;
        default:
            break;
        }
        if (value == 0x84) {
            // The safety door command: the door counts as opened and closed again.
            door_ = Door::closed;
            continue;
        }
        if (value >= 0x80)
            continue; // GRBL 1.1's other extended real-time commands: recorded, not acted on
        if (resetting_) {
            // A restarting controller empties its receive buffer: nothing that arrives is kept.
            if (value == '\n') {
                record_.discardedLines.append(QString::fromUtf8(partialLine_));
                partialLine_.clear();
            } else if (value != '\r') {
                partialLine_.append(byte);
            }
            continue;
        }
        record_.maxInFlight = std::max(record_.maxInFlight, record_.inFlight + 1);
        if (record_.inFlight >= rxBufferSize_) {
            ++record_.overflowBytes;
            if (dropsOverflow_)
                continue;
        }
        ++record_.inFlight;
        ++partialBytes_;
        if (value == '\n') {
            const QString line = QString::fromUtf8(partialLine_);
            const int lineBytes = partialBytes_;
            partialBytes_ = 0;
            partialLine_.clear();
            lineArrived(line, lineBytes);
        } else if (value != '\r') {
            partialLine_.append(byte);
        }
    }
}

bool FakeGrbl::homingEnabled() const
{
    return settings_.value(QStringLiteral("22"), QStringLiteral("1")).toDouble() != 0;
}

void FakeGrbl::lineArrived(const QString& line, int bytes)
{
    record_.lines.append(line);
    record_.arrivedDuringLeftoverJob.append(
        std::any_of(unanswered_.begin(), unanswered_.end(), [](const Received& received) { return received.leftover; }));
    unanswered_.push_back({line, bytes});
    answerNext();
}

void FakeGrbl::answerNext()
{
    while (!busy_ && !hold_ && !feedHeld_ && door_ == Door::none && !resetting_ && !unanswered_.empty()) {
        const Received received = unanswered_.front();
        if (received.line == QStringLiteral("M0")) {
            // A program pause is a feed hold that is answered when the job resumes.
            feedHeld_ = true;
            programPauseReached_ = true;
            return;
        }
        const bool homing = received.line == QStringLiteral("$H") && !silent_ && homingEnabled();
        const double delay = homing ? homingDelay_ : received.leftover ? leftoverDelay_ : lineDelay_;
        if (delay <= 0) {
            unanswered_.pop_front();
            record_.inFlight -= received.bytes;
            answer(received);
            continue;
        }
        busy_ = true;
        homing_ = homing;
        const unsigned generation = resetGeneration_;
        const unsigned work = workGeneration_;
        QTimer::singleShot(static_cast<int>(delay * 1000), context_, [this, generation, work] {
            if (generation != resetGeneration_ || work != workGeneration_)
                return;
            busy_ = false;
            homing_ = false;
            if (feedHeld_ || door_ != Door::none)
                return; // worked on again after the resume
            if (!unanswered_.empty()) {
                const Received done = unanswered_.front();
                unanswered_.pop_front();
                record_.inFlight -= done.bytes;
                answer(done);
            }
            answerNext();
        });
        return;
    }
}

void FakeGrbl::answer(const Received& received)
{
    for (Rule& rule : rules_) {
        if (rule.remaining <= 0 || (!rule.line.isEmpty() && rule.line != received.line))
            continue;
        --rule.remaining;
        switch (rule.action.kind) {
        case Action::Kind::error:
            output("error:" + QByteArray::number(rule.action.code) + "\r\n");
            return;
        case Action::Kind::dropAnswer:
            return;
        case Action::Kind::alarm:
            alarmed_ = true;
            output("ALARM:" + QByteArray::number(rule.action.code) + "\r\n");
            return;
        case Action::Kind::goSilent:
            silent_ = true;
            return;
        case Action::Kind::closeLink:
            if (link_)
                link_->close();
            return;
        case Action::Kind::reply:
            output(rule.action.text);
            return;
        case Action::Kind::openDoor:
            // The line waits, first in the buffer, for the resume.
            unanswered_.push_front(received);
            record_.inFlight += received.bytes;
            doorOpens();
            return;
        }
    }
    answerNormally(received.line);
}

void FakeGrbl::answerNormally(const QString& line)
{
    const QByteArray ok = "ok\r\n";
    if (line == QStringLiteral("$I")) {
        output("[VER:1.1h.20190825:" + buildName_.toUtf8() + "]\r\n[OPT:" + options_.toUtf8() + "]\r\n" + ok);
    } else if (line == QStringLiteral("$$")) {
        QByteArray listing;
        for (auto it = settings_.cbegin(); it != settings_.cend(); ++it)
            listing += "$" + it.key().toUtf8() + "=" + it.value().toUtf8() + "\r\n";
        output(listing + ok);
    } else if (line == QStringLiteral("$#")) {
        output(offsetListing() + ok);
    } else if (line == QStringLiteral("$H")) {
        // Homing switched off ("$22=0"): GRBL refuses the cycle and stays as it was.
        if (!homingEnabled()) {
            output("error:5\r\n");
            return;
        }
        alarmed_ = false;
        output(ok);
    } else if (line == QStringLiteral("$X")) {
        if (alarmed_)
            output("[MSG:Caution: Unlocked]\r\n");
        alarmed_ = false;
        output(ok);
    } else if (line.startsWith(u'$') && line.contains(u'=') && !line.startsWith(QStringLiteral("$J="))
               && !line.startsWith(QStringLiteral("$SD"))) {
        const qsizetype equals = line.indexOf(u'=');
        settings_.insert(line.mid(1, equals - 1), line.mid(equals + 1));
        output(ok);
    } else if (alarmed_ && !line.isEmpty()) {
        output("error:9\r\n");
    } else if (line.startsWith(QStringLiteral("G10 L2 P1"))) {
        for (const QString& word : line.split(u' ', Qt::SkipEmptyParts)) {
            const double value = word.mid(1).toDouble();
            if (word.startsWith(u'X'))
                offsets_.g54X = value;
            else if (word.startsWith(u'Y'))
                offsets_.g54Y = value;
        }
        output(ok);
    } else if (line == QStringLiteral("G92.1")) {
        offsets_.g92X = 0;
        offsets_.g92Y = 0;
        output(ok);
    } else {
        output(ok);
    }
}

void FakeGrbl::resumeFromHold()
{
    // Cycle start does nothing while the door is open; once it is closed it ends the door's stop.
    if (door_ == Door::open)
        return;
    door_ = Door::none;
    feedHeld_ = false;
    if (programPauseReached_ && !unanswered_.empty()) {
        const Received pause = unanswered_.front();
        unanswered_.pop_front();
        record_.inFlight -= pause.bytes;
        answer(pause);
    }
    programPauseReached_ = false;
    answerNext();
}

void FakeGrbl::resetController()
{
    ++resetGeneration_;
    // Answers already on their way when the reset comes still reach the host, ahead of the banner.
    for (const Received& received : unanswered_)
        answerNormally(received.line);
    // Like GRBL, only a reset that stops motion loses the position and locks: a job held by a
    // pause stands still, so its reset does not.
    if ((busy_ && !feedHeld_) || homing_) {
        alarmed_ = true;
        output(homing_ ? "ALARM:6\r\n" : "ALARM:3\r\n");
    }
    busy_ = false;
    homing_ = false;
    feedHeld_ = false;
    // A door still open stops the controller again as it restarts; a closed one is forgotten.
    if (door_ == Door::closed)
        door_ = Door::none;
    programPauseReached_ = false;
    partialLine_.clear();
    partialBytes_ = 0;
    unanswered_.clear();
    record_.inFlight = 0;
    resetting_ = true;
    const unsigned generation = resetGeneration_;
    QTimer::singleShot(static_cast<int>(bannerDelay_ * 1000), context_, [this, generation] {
        if (generation != resetGeneration_)
            return;
        resetting_ = false;
        if (banner_.isEmpty())
            return;
        output("\r\n" + banner_.toUtf8() + "\r\n");
        if (alarmed_)
            output("[MSG:'$H'|'$X' to unlock]\r\n");
    });
}

void FakeGrbl::output(const QByteArray& bytes)
{
    if (silent_ || !link_)
        return;
    record_.sent.append(bytes);
    link_->write(bytes);
}

QByteArray FakeGrbl::statusReport() const
{
    if (!statusBody_.isEmpty())
        return "<" + statusBody_.toUtf8() + ">\r\n";
    const char* state = alarmed_                   ? "Alarm"
        : homing_                                  ? "Home"
        : door_ == Door::open                      ? "Door:1"
        : door_ == Door::closed                    ? "Door:0"
        : feedHeld_                                ? "Hold:0"
        : busy_                                    ? "Run"
                                                   : "Idle";
    return QByteArray("<") + state + "|MPos:0.000,0.000,0.000|FS:0,0>\r\n";
}

QByteArray FakeGrbl::offsetListing() const
{
    QByteArray text = offsetLine("G54", offsets_.g54X, offsets_.g54Y);
    for (const char* name : {"G55", "G56", "G57", "G58", "G59", "G28", "G30"})
        text += offsetLine(name, 0, 0);
    text += offsetLine("G92", offsets_.g92X, offsets_.g92Y);
    text += "[TLO:0.000]\r\n[PRB:0.000,0.000,0.000:0]\r\n";
    return text;
}

} // namespace kc::test
