// Opening, losing and watching real links: a pseudo-terminal and loopback TCP.
#include "ConnectionTesting.h"

#include "LaserCore/machine/SerialError.h"
#include "LaserCore/machine/SerialPort.h"
#include "tests/support/FakeClock.h"

#include <QElapsedTimer>
#include <QTcpServer>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

using namespace kc;
using namespace kc::test;

namespace {

const char* const busySentence = "The laser is already connected in another app (another Kestrelcut window, "
                                 "LightBurn or similar). Disconnect it there, then connect here.";

// The message of the SerialError that `open` throws; empty when it throws nothing.
std::string openFailure(GrblConnection& connection)
{
    try {
        connection.open();
    } catch (const SerialError& error) {
        return error.what();
    }
    return {};
}

// Refuses one write when told to and keeps its bytes, as a transport's outbox would, to send
// them ahead of the next write unless the link is dropped first.
class RefusesOneWrite final : public ByteTransport {
public:
    explicit RefusesOneWrite(std::unique_ptr<ByteTransport> link) : link_(std::move(link))
    {
        link_->onData = [this](const QByteArray& bytes) { onData(bytes); };
        link_->onClose = [this] { onClose(); };
    }

    void refuseNextWrite() { refuse_ = true; }

    bool isOpen() const override { return link_->isOpen(); }
    std::optional<QString> lastError() const override { return link_->lastError(); }
    void open() override { link_->open(); }
    void write(const QByteArray& bytes) override
    {
        kept_ += bytes;
        if (std::exchange(refuse_, false))
            throw SerialError::writeFailed(EIO);
        link_->write(std::exchange(kept_, {}));
    }
    void writeUrgent(char byte) override { link_->writeUrgent(byte); }
    void discardUnsent() override
    {
        kept_.clear();
        link_->discardUnsent();
    }
    void close() override
    {
        kept_.clear();
        link_->close();
    }

private:
    std::unique_ptr<ByteTransport> link_;
    QByteArray kept_;
    bool refuse_ = false;
};

} // namespace

TEST(GrblConnectionLinks, OpensAPseudoTerminalAtEitherSpeed)
{
    for (int baud : {115200, 460800}) {
        FakeGrbl fake;
        GrblConnection connection(GrblConnection::Serial{fake.openPty(), baud});
        ASSERT_EQ(openFailure(connection), "") << baud;
        EXPECT_TRUE(connection.isConnected());
        const auto settings = fake.ptyLineSettings();
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->baud, baud);
        EXPECT_TRUE(settings->raw8N1) << "the line must be raw 8N1 without flow control";
        EXPECT_EQ(resultOf(connection.send(QString(), 1.0)), QStringList()) << "ping at " << baud;
        connection.close();
    }
}

TEST(GrblConnectionLinks, ASecondOpenOfTheSamePortIsBusy)
{
    FakeGrbl fake;
    const QString path = fake.openPty();
    GrblConnection first(GrblConnection::Serial{path, 115200});
    first.open();
    GrblConnection second(GrblConnection::Serial{path, 115200});
    EXPECT_EQ(openFailure(second), busySentence);
    EXPECT_FALSE(second.isConnected());

    first.close();
    EXPECT_EQ(openFailure(second), "") << "the port is free again once the first link closed";
}

TEST(GrblConnectionLinks, AMissingDeviceNamesThePathAndTheSystemText)
{
    GrblConnection connection(GrblConnection::Serial{QStringLiteral("/dev/ttyUSB-kestrel-missing"), 115200});
    EXPECT_EQ(openFailure(connection), "Couldn't open /dev/ttyUSB-kestrel-missing: No such file or directory");
}

TEST(GrblConnectionLinks, AnUnsupportedSpeedCannotBeConfigured)
{
    FakeGrbl fake;
    GrblConnection connection(GrblConnection::Serial{fake.openPty(), 12345});
    EXPECT_EQ(openFailure(connection), "Couldn't configure the port: Invalid argument");
}

TEST(GrblConnectionLinks, ARefusedTcpConnectionFailsAtOnce)
{
    quint16 port = 0;
    {
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        port = server.serverPort();
    }
    GrblConnection connection(GrblConnection::Network{QStringLiteral("127.0.0.1"), port});
    const std::string failure = openFailure(connection);
    EXPECT_EQ(failure.rfind("Couldn't open 127.0.0.1:" + std::to_string(port) + ": ", 0), 0u) << failure;
}

TEST(GrblConnectionLinks, EndOfFileOnThePseudoTerminalClosesOnce)
{
    FakeGrbl fake;
    EventRecorder events;
    GrblConnection connection(GrblConnection::Serial{fake.openPty(), 115200});
    connection.setEventHandler(events.handler());
    connection.open();
    fake.holdAnswers(true);
    auto waiting = connection.send(QStringLiteral("G0 X1"), 10.0);
    ASSERT_TRUE(fake.waitForLines(1));

    fake.closeLink();
    ASSERT_TRUE(events.waitFor<GrblEvents::Disconnected>());
    EXPECT_EQ(errorOf(waiting)->kind(), GrblError::Kind::disconnected);
    EXPECT_FALSE(connection.isConnected());
    connection.close();
    EXPECT_EQ(events.count<GrblEvents::Disconnected>(), 1) << "one link ends once";
}

TEST(GrblConnectionLinks, TheLaserClosingItsTcpSideIsReported)
{
    FakeGrbl fake;
    EventRecorder events;
    GrblConnection connection(GrblConnection::Network{QStringLiteral("127.0.0.1"), fake.listenTcp()});
    connection.setEventHandler(events.handler());
    connection.open();
    ASSERT_TRUE(fake.waitUntil([](const auto& s) { return s.linkOpen; }));
    fake.sendRaw("[MSG:bye]\r\n");
    fake.closeLink();
    ASSERT_TRUE(events.waitFor<GrblEvents::Disconnected>());
    EXPECT_EQ(connection.disconnectReason(), "the laser closed the connection");
    EXPECT_TRUE(events.messages().contains("[MSG:bye]")) << "bytes sent before the close still arrive";
    EXPECT_EQ(events.count<GrblEvents::Disconnected>(), 1);
}

TEST(GrblConnectionLinks, TheWatchdogClosesASilentTcpLink)
{
    FakeGrbl fake;
    FakeClock clock;
    EventRecorder events;
    GrblConnection::Timing timing;
    timing.clock = &clock;
    GrblConnection connection(GrblConnection::Network{QStringLiteral("127.0.0.1"), fake.listenTcp()}, timing);
    connection.setEventHandler(events.handler());
    connection.open();
    fake.setSilent(true);
    connection.setSilenceLimit(10);
    connection.startPolling(0.01);
    ASSERT_EQ(connection.silenceLimit(), 10) << "the limit is stored on the queue";

    clock.advanceSeconds(9.9);
    ASSERT_TRUE(fake.waitUntil([](const auto& s) { return s.statusRequests >= 3; }));
    EXPECT_TRUE(connection.isConnected()) << "9.9 s of silence is within the limit";

    clock.advanceSeconds(0.7);
    ASSERT_TRUE(events.waitFor<GrblEvents::Disconnected>());
    const auto all = events.events();
    const auto message = std::find_if(all.begin(), all.end(), [](const GrblEvent& e) {
        return std::holds_alternative<GrblEvents::Message>(e);
    });
    ASSERT_NE(message, all.end());
    EXPECT_EQ(std::get<GrblEvents::Message>(*message).text,
              "Kestrelcut: the laser stopped answering for 10 s — treating the link as lost");
    EXPECT_TRUE(std::holds_alternative<GrblEvents::Disconnected>(all.back()))
        << "the disconnection follows the message";
    EXPECT_EQ(events.count<GrblEvents::Disconnected>(), 1);
    EXPECT_FALSE(connection.isConnected());
}

TEST(GrblConnectionLinks, TheWatchdogResetsAFrozenLaserBeforeClosingTheLink)
{
    for (const LinkKind kind : {LinkKind::pty, LinkKind::tcp}) {
        SCOPED_TRACE(linkName(kind));
        FakeGrbl fake;
        FakeClock clock;
        EventRecorder events;
        GrblConnection::Timing timing;
        timing.clock = &clock;
        const auto connection = connectionTo(fake, kind, 115200, timing);
        connection->setEventHandler(events.handler());
        connection->open();
        // Its answer is heard before it freezes: an answer still on its way when the time passes
        // would start the silence again after it.
        EXPECT_EQ(resultOf(connection->send(QStringLiteral("G1 X50 F600"), 5.0)), QStringList());
        // Frozen (a stalled hub, a paused process): it still takes bytes in, but answers nothing.
        fake.setSilent(true);
        connection->setSilenceLimit(10);
        connection->startPolling(0.01);
        ASSERT_EQ(connection->silenceLimit(), 10) << "the limit is stored on the queue";
        // Polling has begun (the silence is counted from there) before the time passes.
        ASSERT_TRUE(fake.waitUntil([](const auto& seen) { return seen.statusRequests >= 1; }));
        clock.advanceSeconds(10.5);
        ASSERT_TRUE(events.waitFor<GrblEvents::Disconnected>());

        EXPECT_TRUE(fake.waitUntil([](const auto& seen) { return seen.resets == 1; }))
            << "the reset never reached the controller";
        const auto end = connection->silentEnd();
        ASSERT_TRUE(end);
        EXPECT_EQ(end->seconds, 10);
        EXPECT_TRUE(end->resetDelivered);
        EXPECT_TRUE(events.messages().contains("Kestrelcut: sent a soft reset (Ctrl-X) before closing the link"));
        EXPECT_FALSE(connection->isConnected());
    }
}

TEST(GrblConnectionLinks, AnsweringKeepsTheWatchdogQuiet)
{
    FakeGrbl fake;
    FakeClock clock;
    EventRecorder events;
    GrblConnection::Timing timing;
    timing.clock = &clock;
    GrblConnection connection(GrblConnection::Network{QStringLiteral("127.0.0.1"), fake.listenTcp()}, timing);
    connection.setEventHandler(events.handler());
    connection.open();
    connection.setSilenceLimit(10);
    connection.startPolling(0.01);
    // Steps of 4 s: a reply read just before a step may be counted just after it, so the last
    // byte heard can lag one step behind; two steps still stay under the 10 s limit.
    for (int round = 1; round <= 7; ++round) {
        clock.advanceSeconds(4);
        const int seen = events.count<GrblEvents::Status>();
        ASSERT_TRUE(events.waitFor<GrblEvents::Status>(seen + 2)) << "round " << round;
    }
    EXPECT_TRUE(connection.isConnected()) << "28 s in all, but never 10 s without a byte";
    connection.setSilenceLimit(0);
    ASSERT_EQ(connection.silenceLimit(), 0) << "the limit is stored on the queue before time moves on";
    fake.setSilent(true);
    clock.advanceSeconds(100);
    const int asked = fake.snapshot().statusRequests;
    ASSERT_TRUE(fake.waitUntil([&](const auto& s) { return s.statusRequests > asked + 3; }));
    EXPECT_TRUE(connection.isConnected()) << "a limit of 0 never closes the link";
}

TEST(GrblConnectionLinks, PollingTwiceLeavesOneTimer)
{
    FakeGrbl fake;
    GrblConnection connection(GrblConnection::Serial{fake.openPty(), 115200});
    connection.open();
    connection.startPolling(0.05);
    connection.startPolling(0.05);
    ASSERT_TRUE(fake.waitUntil([](const auto& s) { return s.statusRequests >= 2; }));
    QElapsedTimer window;
    window.start();
    const auto before = fake.snapshot().statusRequests;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto asked = fake.snapshot().statusRequests - before;
    // One timer asks once per 0.05 s of the window, two would ask twice as often. The window is
    // measured, since a loaded machine may let this thread sleep far longer than it asked; late
    // timers only ask less often.
    const double ticks = static_cast<double>(window.elapsed()) / 50.0;
    EXPECT_LE(asked, ticks * 1.3 + 2) << "more requests than one timer makes in " << window.elapsed() << " ms";
}

// Real-time bytes must overtake a long write stuck behind a full output buffer.
TEST(GrblConnectionLinks, PauseOvertakesAStalledWrite)
{
    FakeGrbl fake;
    GrblConnection connection(GrblConnection::Serial{fake.openPty(), 115200});
    connection.open();
    // A held controller answers nothing, so its receive buffer overflows; it keeps the lines anyway.
    fake.setDropsOverflow(false);
    fake.pauseReading(true);
    constexpr int lineCount = 12000; // about 400 KB: far beyond what the terminal buffers hold
    for (int i = 0; i < lineCount; ++i)
        connection.sendWithoutWaiting(QStringLiteral("G1 X%1 Y%1 F3000 S100").arg(i % 400, 6, 10, QChar(u'0')));
    connection.silenceLimit(); // waits until the queue has taken every line: the write is stalled now
    connection.feedHold();
    connection.silenceLimit();
    fake.pauseReading(false);
    ASSERT_TRUE(fake.waitForLines(lineCount, 30.0));
    const QByteArray received = fake.snapshot().received;
    const qsizetype hold = received.indexOf('!');
    ASSERT_GE(hold, 0) << "the feed hold never arrived";
    EXPECT_LT(hold, received.size() / 2) << "the feed hold waited behind the queued lines";
}

TEST(GrblConnectionLinks, SoftResetDropsTheLinesNotYetSent)
{
    FakeGrbl fake;
    GrblConnection connection(GrblConnection::Serial{fake.openPty(), 115200});
    connection.open();
    fake.pauseReading(true);
    constexpr int lineCount = 12000;
    for (int i = 0; i < lineCount; ++i)
        connection.sendWithoutWaiting(QStringLiteral("G1 X%1 Y%1 F3000 S100").arg(i % 400, 6, 10, QChar(u'0')));
    connection.silenceLimit(); // waits until the queue has taken every line: the write is stalled now
    connection.softReset();
    connection.silenceLimit();
    fake.pauseReading(false);
    ASSERT_TRUE(fake.waitUntil([](const auto& s) { return s.resets == 1; }, 30.0));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto snapshot = fake.snapshot();
    EXPECT_LT(snapshot.lines.size(), lineCount / 2) << "lines queued before the stop still reached the laser";
    const qsizetype reset = snapshot.received.indexOf('\x18');
    EXPECT_EQ(snapshot.received.mid(reset + 1).count('\n'), 0) << "a line arrived after the reset";
}

TEST(GrblConnectionLinks, AFailedWriteDropsItsBytesAndEndsTheLink)
{
    FakeGrbl fake;
    EventRecorder events;
    auto refusing = std::make_unique<RefusesOneWrite>(fake.inProcessTransport());
    RefusesOneWrite& transport = *refusing;
    GrblConnection connection(std::move(refusing), QStringLiteral("in-process"), false);
    connection.setEventHandler(events.handler());
    connection.open();
    EXPECT_EQ(resultOf(connection.send(QStringLiteral("G0 X1"), 5.0)), QStringList());
    fake.holdAnswers(true);
    auto waiting = connection.send(QStringLiteral("G0 X2"), 5.0);
    ASSERT_TRUE(fake.waitForLines(2));

    transport.refuseNextWrite();
    EXPECT_EQ(errorOf(connection.send(QStringLiteral("G0 X3"), 5.0)), GrblError::disconnected());
    EXPECT_EQ(errorOf(waiting), GrblError::disconnected()) << "the link ended under every waiting command";
    ASSERT_TRUE(events.waitFor<GrblEvents::Disconnected>());
    EXPECT_FALSE(connection.isConnected());
    EXPECT_EQ(errorOf(connection.send(QStringLiteral("$I"), 5.0))->kind(), GrblError::Kind::notConnected);

    // The next connection's answers belong to its own commands.
    fake.holdAnswers(false);
    GrblConnection next(fake.inProcessTransport(), QStringLiteral("in-process"), false);
    next.open();
    EXPECT_EQ(resultOf(next.buildInfo(5.0)), "[VER:1.1h.20190825:Kestrel Test Laser]\n[OPT:VL,15,128]");
    EXPECT_EQ(resultOf(next.send(QStringLiteral("G0 X4"), 5.0)), QStringList());
    EXPECT_FALSE(fake.snapshot().lines.contains("G0 X3")) << "the refused command reached the laser";
}

TEST(SerialPort, AFailedWriteDropsItsBytesAndEndsTheLink)
{
    int controller = -1;
    int device = -1;
    ASSERT_EQ(::openpty(&controller, &device, nullptr, nullptr, nullptr), 0);
    SerialPort port(QString::fromLocal8Bit(::ttyname(device)), 115200);
    port.open();
    int closes = 0;
    port.onClose = [&] { ++closes; };
    // Hanging the terminal up makes every later write fail.
    ::close(controller);
    ::close(device);

    try {
        port.write("G0 X1\n");
        ADD_FAILURE() << "the write to a hung-up terminal succeeded";
    } catch (const SerialError& error) {
        EXPECT_EQ(error.kind(), SerialError::Kind::writeFailed);
    }
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(closes, 1);
    try {
        port.write("G0 X2\n");
        ADD_FAILURE() << "a port whose write failed took more bytes";
    } catch (const SerialError& error) {
        EXPECT_EQ(error.kind(), SerialError::Kind::notOpen);
    }
}

TEST(GrblConnectionLinks, ALongTcpWriteArrivesWholeAndInOrder)
{
    FakeGrbl fake;
    GrblConnection connection(GrblConnection::Network{QStringLiteral("127.0.0.1"), fake.listenTcp()});
    connection.open();
    ASSERT_TRUE(fake.waitUntil([](const auto& s) { return s.linkOpen; }));
    fake.setDropsOverflow(false); // held by the "!", the controller answers nothing
    fake.pauseReading(true);
    constexpr int lineCount = 5000;
    QStringList sent;
    for (int i = 0; i < lineCount; ++i) {
        sent.append(QStringLiteral("G1 X%1 Y%1 F3000 S100").arg(i, 6, 10, QChar(u'0')));
        connection.sendWithoutWaiting(sent.last());
    }
    connection.feedHold();
    fake.pauseReading(false);
    ASSERT_TRUE(fake.waitForLines(lineCount, 30.0));
    EXPECT_EQ(fake.snapshot().lines, sent);
    EXPECT_EQ(fake.snapshot().received.count('!'), 1);
}

TEST(GrblConnectionLinks, ATcpOpenThatGetsNoAnswerTimesOut)
{
    // A listener that never accepts, with its queue filled: the kernel drops further connection
    // requests, so the handshake never completes.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const quint16 port = ntohs(address.sin_port);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers.push_back(filler);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    GrblConnection::Timing timing;
    timing.tcpOpenTimeout = 0.3;
    GrblConnection connection(GrblConnection::Network{QStringLiteral("127.0.0.1"), port}, timing);
    EXPECT_EQ(openFailure(connection),
              "Couldn't open 127.0.0.1:" + std::to_string(port) + ": " + SerialError::systemText(ETIMEDOUT).toStdString());
    EXPECT_FALSE(connection.isConnected());
    for (int filler : fillers)
        ::close(filler);
    ::close(listener);
}

TEST(SerialPort, CandidatesAreUsbAdaptersInKindThenPathOrder)
{
    using Kind = SerialPort::AdapterKind;
    const QList<SerialPort::DeviceInfo> devices{
        {"ttyACM0", "cdc_acm", 0x2341}, {"ttyUSB10", "ch341", 0x1A86}, {"ttyS0", "serial8250", std::nullopt},
        {"ttyUSB2", "ftdi_sio", 0x0403}, {"ttyUSB1", "cp210x", 0x10C4}, {"ttyUSB3", "", 0x10C4},
        {"rfcomm0", "", std::nullopt}, {"ttyAMA0", "", std::nullopt},
    };
    const QList<SerialPort::Candidate> expected{
        {"/dev/ttyUSB10", Kind::usbSerial}, {"/dev/ttyUSB2", Kind::usbSerial},
        {"/dev/ttyUSB1", Kind::siliconLabs}, {"/dev/ttyUSB3", Kind::siliconLabs},
        {"/dev/ttyACM0", Kind::usbModem},
    };
    EXPECT_EQ(SerialPort::candidates(devices), expected);
    EXPECT_TRUE(SerialPort::candidates({}).isEmpty());
    EXPECT_TRUE(SerialPort::candidates({{"ttyS0", "", std::nullopt}}).isEmpty());
}

TEST(SerialPort, ShortNamesNeverCarryTheAdaptersSerialNumber)
{
    EXPECT_EQ(SerialPort::shortName(QStringLiteral("/dev/ttyUSB0")), "ttyUSB0");
    EXPECT_EQ(SerialPort::shortName(QStringLiteral("/dev/ttyACM3")), "ttyACM3");
}

TEST(SerialPort, ErrorSentences)
{
    EXPECT_STREQ(SerialError::openFailed("/dev/ttyUSB0", EBUSY).what(), busySentence);
    EXPECT_STREQ(SerialError::openFailed("/dev/ttyUSB0", EACCES).what(),
                 "Couldn't open /dev/ttyUSB0: Permission denied. Add yourself to the “dialout” group "
                 "(sudo usermod -aG dialout $USER), then log out and back in.");
    EXPECT_STREQ(SerialError::writeFailed(EIO).what(), "Write failed: Input/output error");
    EXPECT_STREQ(SerialError::notOpen().what(), "The port isn't open.");
}

TEST(SerialPort, WritingAClosedPortFails)
{
    SerialPort port(QStringLiteral("/dev/ttyUSB-kestrel-missing"), 115200);
    EXPECT_THROW(port.write("G0\n"), SerialError);
    int closes = 0;
    port.onClose = [&] { ++closes; };
    port.close();
    EXPECT_EQ(closes, 0) << "closing a closed port calls nothing";
}
